// The Frostel page: sizes the canvas, builds the settings panel from the
// description the program gives (frostel_settings), keeps the chosen values
// in localStorage and takes frostel's option names as URL parameters
// (?speed=fast&small-flakes=a-lot&background-color=0a1430). Every value from
// the URL or from storage goes to the program as text, which takes it only
// when its own parser does.
//
// ?seed=N&step=S&skip=K&frames=F draws the seeded snowfall as frostel-render
// does (--seed N --step S --skip K): frame K + 1, then the rest of F frames
// one an animation frame (frames=0: on and on), on fixed steps of S seconds
// (1/30 when not given). ?seed=N alone seeds the live snowfall. A value out
// of range is replaced, with a console line saying by what.
//
// Opened from file:// the page may not fetch frostel.wasm: it loads the same
// bytes as a script (frostel-wasm.js). Served, it registers a service worker
// (sw.js) that keeps its files for offline use.
//
// window.frostel is for tests and the curious: ready (a promise of true, or
// false when the snowfall cannot be drawn), lastFrame, framesDrawn(),
// glErrors(), capture().
'use strict';
(function () {
  const kStorageKey = 'frostel.settings';
  // Backing pixels at most this many (2560 x 1440), however large the window
  // and its pixel ratio: a 4K screen still draws smoothly.
  const kMostPixels = 2560 * 1440;
  const kMostPixelRatio = 2;
  const kIdleMilliseconds = 2500;
  const kLongestValue = 64;
  // A lost context not back after this long is told on the page.
  const kRestoreWaitMilliseconds = 3000;
  const kCopiedMilliseconds = 2000;

  let canvas = document.getElementById('snowfall');
  const message = document.getElementById('message');
  const controls = document.getElementById('controls');
  const panel = document.getElementById('panel');
  const fields = document.getElementById('fields');
  const settingsButton = document.getElementById('settings-button');
  const playButton = document.getElementById('play-button');
  const shareButton = document.getElementById('share');
  const params = new URLSearchParams(location.search);
  const reduceMotion = !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);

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

  function hideMessage() {
    message.hidden = true;
  }

  // The snowfall cannot be drawn: the sentence, and no buttons that would do
  // nothing.
  function fail(text) {
    showMessage(text);
    controls.hidden = true;
    panel.hidden = true;
    resolveReady(false);
  }

  const kNoWebGL = 'WebGL is not available in this browser, so the snowfall cannot be drawn: ' +
                   'turn on hardware acceleration or WebGL, or try another browser.';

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

  // Everything stored, as it was found: names this version does not know
  // and values it cannot use are written back untouched, so another version
  // of the page finds what it wrote (as the registry and the settings file
  // keep what they do not know).
  let storedAll = {};

  function loadStored() {
    storedAll = {};
    try {
      const parsed = JSON.parse(window.localStorage.getItem(kStorageKey) || '{}');
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) storedAll = parsed;
    } catch (e) {
      storedAll = {};
    }
  }

  // The stored choices this version takes, as {option: word}.
  function usableStored() {
    const usable = {};
    for (const [name, value] of Object.entries(storedAll)) {
      const setting = settingNamed(name);
      if (setting && typeof value === 'string' && value.length <= kLongestValue) usable[setting.option] = value;
    }
    return usable;
  }

  // Stores one choice (null: forgets it), under the option's own name; an
  // alias stored by an older version gives way to it.
  function storeChoice(setting, value) {
    for (const alias of setting.aliases) delete storedAll[alias];
    if (value === null) {
      delete storedAll[setting.option];
    } else {
      storedAll[setting.option] = value;
    }
  }

  function saveStored() {
    try {
      window.localStorage.setItem(kStorageKey, JSON.stringify(storedAll));
    } catch (e) {
      // Storage refused (private mode, full): the settings last for this page.
    }
  }

  // --- The address ----------------------------------------------------------

  // The setting's parameters leave the address (without a new history
  // entry), so that a reload keeps what the panel chose.
  function dropParams(settings) {
    let dropped = false;
    for (const setting of settings) {
      for (const name of [setting.option, ...setting.aliases]) {
        if (params.has(name)) {
          params.delete(name);
          dropped = true;
        }
      }
    }
    if (!dropped) return;
    const query = params.toString();
    history.replaceState(history.state, '', location.pathname + (query ? '?' + query : '') + location.hash);
  }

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

  // A canvas of the page's: its lost context is kept for restoring (the
  // browser's default would drop it for good).
  let lostTimer = 0;
  function watchContext(element) {
    element.addEventListener('webglcontextlost', (event) => {
      if (element !== canvas || element.frostelRetired) return;
      event.preventDefault();
      module._frostel_context_lost();
      clearTimeout(lostTimer);
      lostTimer = setTimeout(() => {
        showMessage('The graphics card\'s context was lost and has not come back yet; ' +
                    'the snowfall goes on once the browser restores it, or reload the page.');
      }, kRestoreWaitMilliseconds);
    });
    element.addEventListener('webglcontextrestored', () => {
      if (element !== canvas) return;
      clearTimeout(lostTimer);
      hideMessage();
      fitCanvas();
      if (module._frostel_context_restored() !== 1) showMessage('The snowfall could not start again: reload the page.');
    });
  }

  // After frostel_set or frostel_defaults: 2 asks for a new canvas, whose
  // context takes the new attributes (smooth edges); the old context is
  // given up at once rather than when the browser collects it.
  function settle(result) {
    if (result !== 2) return result !== 0;
    canvas.frostelRetired = true;
    canvas.getContext('webgl')?.getExtension('WEBGL_lose_context')?.loseContext();
    const fresh = canvas.cloneNode(false);
    canvas.replaceWith(fresh);
    canvas = fresh;
    watchContext(canvas);
    fitCanvas();
    if (module._frostel_restart() === 1) return true;
    showMessage('The snowfall could not start again: reload the page.');
    return false;
  }

  function change(setting, value) {
    if (!settle(set(setting.option, value))) {
      showValues();
      return;
    }
    storeChoice(setting, value);
    saveStored();
    dropParams([setting]);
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
    if (open) {
      fields.querySelector('select, input')?.focus();
    } else if (panel.contains(document.activeElement) || document.activeElement === document.body) {
      settingsButton.focus();
    }
  }

  // The clipboard API, or (where it is refused) the older copy command on a
  // selected field of our own.
  async function copyText(value) {
    try {
      await navigator.clipboard.writeText(value);
      return true;
    } catch (e) {
      const field = document.createElement('textarea');
      field.value = value;
      field.setAttribute('readonly', '');
      field.className = 'offscreen';
      document.body.append(field);
      field.select();
      let copied = false;
      try {
        copied = document.execCommand('copy');
      } catch (e2) {
        copied = false;
      }
      field.remove();
      shareButton.focus();
      return copied;
    }
  }

  let copiedTimer = 0;
  async function shareLink() {
    const values = currentValues();
    const link = new URL(location.pathname, location.href);
    for (const setting of description) {
      if (values[setting.option] !== setting.default) link.searchParams.set(setting.option, values[setting.option]);
    }
    history.replaceState(history.state, '', link.search || location.pathname);
    const copied = await copyText(link.href);
    shareButton.textContent = copied ? 'Copied' : 'Not copied: the address bar has the link';
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => { shareButton.textContent = 'Copy link'; }, kCopiedMilliseconds);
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

  // A press while the controls were hidden only shows them: the click it
  // makes does not reach a button the user could not see.
  let swallowClick = false;

  // --- Seeded links ---------------------------------------------------------

  // A number from the URL in [low, high] (above low when `aboveLow`; whole
  // when `whole`), or `fallback` with a console line naming the parameter,
  // the range and what is used. Too large a whole number is taken as `high`
  // when `clampHigh`.
  function seededParam(name, { low, high, whole = false, aboveLow = false, clampHigh = false, fallback, range }) {
    const value = params.get(name);
    if (value === null) return fallback;
    const n = /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)(e[-+]?[0-9]+)?$/i.test(value) ? Number(value) : NaN;
    const fits = Number.isFinite(n) && (!whole || Number.isInteger(n)) && (aboveLow ? n > low : n >= low);
    if (fits && n <= high) return n;
    const used = fits && clampHigh ? high : fallback;
    console.warn(`Frostel: ${name}=${value} is not ${range}; using ${name}=${used}.`);
    return used;
  }

  function seededRun() {
    const seeded = params.has('frames');
    return {
      seeded,
      seed: seededParam('seed', { low: 0, high: 4294967295, whole: true, fallback: 1,
                                  range: 'a whole number from 0 to 4294967295' }),
      step: seededParam('step', { low: 0, high: 60, aboveLow: true, fallback: 1 / 30,
                                  range: 'a number of seconds above 0 and at most 60' }),
      skip: seededParam('skip', { low: 0, high: 1000000, whole: true, clampHigh: true, fallback: 0,
                                  range: 'a whole number of frames from 0 to 1000000' }),
      frames: seededParam('frames', { low: 0, high: 1000000, whole: true, clampHigh: true, fallback: 1,
                                      range: 'a whole number of frames from 0 (endless) to 1000000' }),
    };
  }

  // --- Start ----------------------------------------------------------------

  function start(instance) {
    module = instance;
    description = JSON.parse(text(module._frostel_settings()));
    // The panel's heading names the version of this build.
    const heading = document.querySelector('#panel h1');
    if (heading) heading.textContent = 'Frostel ' + text(module._frostel_version());
    loadStored();
    for (const [option, value] of Object.entries(usableStored())) set(option, value);
    // The link's values for this page, over the stored ones (not stored).
    for (const [name, value] of params) {
      const setting = settingNamed(name);
      if (setting && (value.length > kLongestValue || set(setting.option, value) === 0)) {
        console.warn('Frostel: ' + name + '=' + value.slice(0, kLongestValue) + ' is not a value it takes; ignored.');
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
    // A long skip draws over many animation frames: the page says how far.
    module.frostelProgress = (done, total) => {
      if (done < total) {
        showMessage(`Drawing the seeded snowfall up to frame ${total}: ${done} done.`);
      } else {
        hideMessage();
      }
    };
    const run = seededRun();
    // Reduced motion: the slowest speed (unless the link names one), and a
    // still frame until Play.
    const held = reduceMotion && !run.seeded;
    if (held && !params.has('speed')) set('speed', 'very-slow');
    if (held) module._frostel_hold(1);
    fitCanvas();
    watchContext(canvas);
    const ok = module._frostel_start(run.seeded ? 1 : 0,
                                     params.has('seed') || run.seeded ? run.seed : Date.now() % 4294967296,
                                     run.step, run.skip, run.frames);
    if (!ok) {
      fail(kNoWebGL);
      return;
    }
    buildPanel();
    playButton.hidden = !held;
    controls.hidden = false;
    installable();
    resolveReady(true);
  }

  // Served over http(s): the manifest (a file:// page may not fetch it, so
  // index.html does not name it) and the service worker.
  function installable() {
    if (!/^https?:$/.test(location.protocol)) return;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // The wasm's bytes where it cannot be fetched (file://), from the script
  // the build writes beside it; null where it can.
  function wasmBinary() {
    if (location.protocol !== 'file:') return Promise.resolve(null);
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'frostel-wasm.js';
      script.onload = () => {
        try {
          const binary = atob(window.frostelWasmBase64);
          const bytes = new Uint8Array(binary.length);
          for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
          resolve(bytes);
        } catch (e) {
          reject(e);
        }
      };
      script.onerror = () => reject(new Error('frostel-wasm.js did not load'));
      document.head.append(script);
    });
  }

  if (typeof WebAssembly !== 'object' || !webglAvailable()) {
    fail(kNoWebGL);
    return;
  }
  if (typeof createFrostel !== 'function') {
    fail('The snowfall\'s program (frostel.js) did not load, so nothing can be drawn: ' +
         'copy the whole folder of the page again, or see README.txt.');
    return;
  }

  window.addEventListener('resize', fitCanvas);
  window.addEventListener('mousemove', wake);
  window.addEventListener('pointerdown', () => {
    swallowClick = document.body.classList.contains('idle');
    wake();
  }, true);
  controls.addEventListener('click', (event) => {
    if (!swallowClick) return;
    swallowClick = false;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  window.addEventListener('keydown', (event) => {
    wake();
    swallowClick = false;
    if (event.key === 'Escape' && !panel.hidden) {
      event.preventDefault();
      togglePanel(false);
      settingsButton.focus();
      return;
    }
    if (event.target instanceof HTMLSelectElement || event.target instanceof HTMLInputElement) return;
    if (event.key === 'f' || event.key === 'F') toggleFullscreen();
  });
  document.getElementById('fullscreen-button').addEventListener('click', toggleFullscreen);
  settingsButton.addEventListener('click', () => togglePanel(panel.hidden));
  playButton.addEventListener('click', () => {
    module._frostel_hold(0);
    playButton.hidden = true;
    settingsButton.focus();
  });
  document.getElementById('close').addEventListener('click', () => togglePanel(false));
  shareButton.addEventListener('click', shareLink);
  document.getElementById('defaults').addEventListener('click', () => {
    settle(module._frostel_defaults());
    for (const setting of description) storeChoice(setting, null);
    saveStored();
    dropParams(description);
    showValues();
  });
  wake();

  const kDamaged = 'The snowfall\'s program (frostel.wasm) is missing or damaged, so nothing can be drawn: ' +
                   'copy the whole folder of the page again, or see README.txt.';
  wasmBinary().then((binary) => {
    const options = {};
    if (binary) options.wasmBinary = binary;
    return createFrostel(options);
  }).then((instance) => {
    try {
      start(instance);
    } catch (error) {
      console.warn('Frostel: ' + error);
      fail('The snowfall could not start: reload the page.');
    }
  }, (error) => {
    console.warn('Frostel: ' + error);
    fail(kDamaged);
  });
})();
