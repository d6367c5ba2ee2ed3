// The demo page's own button: it counts its clicks, to show they reach it
// through the snowfall.
'use strict';
document.getElementById('demo-button').addEventListener('click', () => {
  const count = document.getElementById('demo-count');
  count.textContent = String(Number(count.textContent) + 1);
});
