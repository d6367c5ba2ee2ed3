// The Frostel page: sizes the canvas, builds the settings panel from the
// description the program gives (frostel_settings), keeps the chosen values
// in localStorage and takes frostel's option names as URL parameters
// (?speed=fast&small-flakes=a-lot&background-color=0a1430). Every value from
// the URL or from storage goes to the program as text, which takes it only
// when its own parser does.
//
// ?seed=N&step=S&skip=K&frames=F draws the seeded snowfall as frostel-render
// does (--seed N --step S --skip K): frame K + 1 at once, then the rest of F
// frames one an animation frame (frames=0: on and on), on fixed steps of S
// seconds (1/30 when not given). ?seed=N alone seeds the live snowfall.
//
// window.frostel is for tests and the curious: ready (a promise of true, or
// false without WebGL), lastFrame, framesDrawn(), glErrors(), capture().
'use strict';
(function () {
  const kStorageKey = 'frostel.settings';
  // Backing pixels at most this many (2560 x 1440), however large the window
  // and its pixel ratio: a 4K screen still draws smoothly.
  const kMostPixels = 2560 * 1440;
  const kMostPixelRatio = 2;
  const kIdleMilliseconds = 2500;
  const kLongestValue = 64;

  let canvas = document.getElementById('snowfall');
  const message = document.getElementById('message');
  const panel = document.getElementById('panel');
  const fields = document.getElementById('fields');
  const settingsButton = document.getElementById('settings-button');
  const params = new URLSearchParams(location.search);

  let module = null;
  let description = [];
  let resolveReady;
  const api = {
    ready: new Promise((resolve) => { resolveReady = resolve; }),
    lastFrame: null,
    framesDrawn: () => (module ? module._frostel_frames_drawn() : 0),
    glErrors: () => (module ? module._frostel_gl_errors() : 0),
    // A promise of the next frame drawn: {width, height, rgba}, rows bottom-up.
    capture: () => new Promise((resolve) => {
      api.onFrame = resolve;
      module._frostel_capture();
    }),
  };
  window.frostel = api;

  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
  }

  function webglAvailable() {
    try {
      const probe = document.createElement('canvas');
      return !!(probe.getContext('webgl') || probe.getContext('experimental-webgl'));
    } catch (e) {
      return false;
    }
  }

  function fitCanvas() {
    const width = Math.max(1, window.innerWidth);
    const height = Math.max(1, window.innerHeight);
    let ratio = Math.min(window.devicePixelRatio || 1, kMostPixelRatio);
    if (width * height * ratio * ratio > kMostPixels) ratio = Math.sqrt(kMostPixels / (width * height));
    const w = Math.max(1, Math.round(width * ratio));
    const h = Math.max(1, Math.round(height * ratio));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  }

  // --- Calls into the program, with strings in and out ----------------------

  function text(pointer) {
    return module.UTF8ToString(pointer);
  }

  function set(option, value) {
    return module.ccall('frostel_set', 'number', ['string', 'string'], [option, value]);
  }

  // Names the program knows, aliases to their settings.
  function settingNamed(name) {
    return description.find((s) => s.option === name || s.aliases.includes(name)) || null;
  }

  // --- Stored values --------------------------------------------------------

  // The stored choices, as {option: word}; nothing that is not that.
  function loadStored() {
    let stored = {};
    try {
      const parsed = JSON.parse(window.localStorage.getItem(kStorageKey) || '{}');
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed;
    } catch (e) {
      stored = {};
    }
    const clean = {};
    for (const [name, value] of Object.entries(stored)) {
      const setting = settingNamed(name);
      if (setting && typeof value === 'string' && value.length <= kLongestValue) clean[setting.option] = value;
    }
    return clean;
  }

  function saveStored(values) {
    try {
      window.localStorage.setItem(kStorageKey, JSON.stringify(values));
    } catch (e) {
      // Storage refused (private mode, full): the settings last for this page.
    }
  }

  let stored = {};

  // --- The panel ------------------------------------------------------------

  function currentValues() {
    return JSON.parse(text(module._frostel_values()));
  }

  function showValues() {
    const values = currentValues();
    for (const setting of description) {
      const input = document.getElementById('setting-' + setting.option);
      if (!input) continue;
      const value = values[setting.option];
      if (setting.kind === 'color') {
        input.value = '#' + value;
      } else if (setting.kind === 'switch') {
        input.checked = value === 'on';
      } else {
        // A number the list lacks (frame-rate-limit=45 from a link) gets an
        // entry of its own.
        if (![...input.options].some((o) => o.value === value)) {
          const extra = document.createElement('option');
          extra.value = value;
          extra.textContent = value;
          input.append(extra);
        }
        input.value = value;
      }
    }
  }

  // After frostel_set or frostel_defaults: 2 asks for a new canvas, whose
  // context takes the new attributes (smooth edges); the old context is
  // given up at once rather than when the browser collects it.
  function settle(result) {
    if (result !== 2) return result !== 0;
    canvas.getContext('webgl')?.getExtension('WEBGL_lose_context')?.loseContext();
    const fresh = canvas.cloneNode(false);
    canvas.replaceWith(fresh);
    canvas = fresh;
    fitCanvas();
    if (module._frostel_restart() === 1) return true;
    showMessage('The snowfall could not start again.');
    return false;
  }

  function change(setting, value) {
    if (!settle(set(setting.option, value))) {
      showValues();
      return;
    }
    stored[setting.option] = value;
    saveStored(stored);
    showValues();
  }

  function buildPanel() {
    for (const setting of description) {
      const label = document.createElement('label');
      label.title = setting.help;
      const name = document.createElement('span');
      name.textContent = setting.label;
      label.append(name);
      let input;
      if (setting.kind === 'color') {
        input = document.createElement('input');
        input.type = 'color';
        input.addEventListener('input', () => change(setting, input.value.slice(1)));
      } else if (setting.kind === 'switch') {
        input = document.createElement('input');
        input.type = 'checkbox';
        input.addEventListener('change', () => change(setting, input.checked ? 'on' : 'off'));
      } else {
        input = document.createElement('select');
        for (const choice of setting.choices) {
          const option = document.createElement('option');
          option.value = choice.word;
          option.textContent = choice.text;
          input.append(option);
        }
        input.addEventListener('change', () => change(setting, input.value));
      }
      input.id = 'setting-' + setting.option;
      input.name = setting.option;
      label.append(input);
      fields.append(label);
    }
    showValues();
  }

  function togglePanel(open) {
    panel.hidden = !open;
    settingsButton.setAttribute('aria-expanded', String(open));
    if (open) fields.querySelector('select, input')?.focus();
  }

  function shareLink() {
    const values = currentValues();
    const link = new URL(location.pathname, location.href);
    for (const setting of description) {
      if (values[setting.option] !== setting.default) link.searchParams.set(setting.option, values[setting.option]);
    }
    navigator.clipboard?.writeText(link.href).catch(() => {});
    history.replaceState(null, '', link.search || location.pathname);
  }

  // --- Full screen and the idle mouse ---------------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen?.();
    } else {
      document.documentElement.requestFullscreen?.().catch(() => {});
    }
  }

  let idleTimer = 0;
  function wake() {
    document.body.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      if (panel.hidden) document.body.classList.add('idle');
    }, kIdleMilliseconds);
  }

  // --- Start ----------------------------------------------------------------

  // A whole number in [low, high] from the URL, or `fallback`.
  function wholeParam(name, low, high, fallback) {
    const value = params.get(name);
    if (value === null || !/^[0-9]{1,10}$/.test(value)) return fallback;
    const n = Number(value);
    return n >= low && n <= high ? n : fallback;
  }

  function numberParam(name, low, high, fallback) {
    const value = params.get(name);
    if (value === null || !/^[0-9]*\.?[0-9]+$/.test(value)) return fallback;
    const n = Number(value);
    return n >= low && n <= high ? n : fallback;
  }

  function start(instance) {
    module = instance;
    description = JSON.parse(text(module._frostel_settings()));
    // The panel's heading names the version of this build.
    const heading = document.querySelector('#panel h1');
    if (heading) heading.textContent = 'Frostel ' + text(module._frostel_version());
    stored = loadStored();
    for (const [option, value] of Object.entries(stored)) set(option, value);
    // The link's values for this page, over the stored ones (not stored).
    for (const [name, value] of params) {
      const setting = settingNamed(name);
      if (setting && value.length <= kLongestValue && set(setting.option, value) === 0) {
        console.warn('Frostel: ' + name + '=' + value + ' is not a value it takes; ignored.');
      }
    }
    module.frostelFrame = (pointer, width, height) => {
      const frame = { width, height, rgba: module.HEAPU8.slice(pointer, pointer + width * height * 4) };
      api.lastFrame = frame;
      if (api.onFrame) {
        const resolve = api.onFrame;
        api.onFrame = null;
        resolve(frame);
      }
    };
    fitCanvas();
    const seeded = params.has('frames');
    const seed = wholeParam('seed', 0, 4294967295, 1);
    const ok = module._frostel_start(seeded ? 1 : 0, params.has('seed') || seeded ? seed : Date.now() % 4294967296,
                                     numberParam('step', 0, 60, 1 / 30), wholeParam('skip', 0, 10000, 0),
                                     wholeParam('frames', 0, 100000, 1));
    if (!ok) {
      showMessage('WebGL is not available here, so the snowfall cannot be drawn.');
      resolveReady(false);
      return;
    }
    buildPanel();
    resolveReady(true);
  }

  if (typeof WebAssembly !== 'object' || !webglAvailable()) {
    showMessage('WebGL is not available in this browser, so the snowfall cannot be drawn. ' +
                'Turn on hardware acceleration or WebGL, or try another browser.');
    document.getElementById('controls').hidden = true;
    resolveReady(false);
    return;
  }

  window.addEventListener('resize', fitCanvas);
  window.addEventListener('mousemove', wake);
  window.addEventListener('mousedown', wake);
  window.addEventListener('keydown', (event) => {
    wake();
    if (event.target instanceof HTMLSelectElement || event.target instanceof HTMLInputElement) return;
    if (event.key === 'f' || event.key === 'F') toggleFullscreen();
    if (event.key === 'Escape' && !panel.hidden) togglePanel(false);
  });
  document.getElementById('fullscreen-button').addEventListener('click', toggleFullscreen);
  settingsButton.addEventListener('click', () => togglePanel(panel.hidden));
  document.getElementById('close').addEventListener('click', () => togglePanel(false));
  document.getElementById('share').addEventListener('click', shareLink);
  document.getElementById('defaults').addEventListener('click', () => {
    settle(module._frostel_defaults());
    stored = {};
    saveStored(stored);
    showValues();
  });
  wake();

  createFrostel().then(start, (error) => {
    showMessage('The snowfall could not be loaded: ' + error);
    resolveReady(false);
  });
})();
