// The snowfall over any page: one script tag, its settings as data-
// attributes named as the page's URL parameters (frostel's option names):
//
//   <script src="frostel/frostel-embed.js" data-small-flakes="a-few" defer></script>
//
// frostel.js and frostel.wasm are loaded from the script's own folder. The
// snowfall is drawn on a fixed canvas over the whole window that takes no
// clicks (pointer-events: none) and is transparent where no flake is: the
// flakes add to whatever the page shows. data-z-index puts it under the
// page's own controls (a lower z-index than theirs) or over them (the
// default is over everything). No panel, nothing stored, no frame while the
// tab is hidden or the canvas is out of sight; with reduced motion asked for
// it shows one still frame. Whatever fails, it logs one line and removes
// its canvas: it never throws into the page.
(function () {
  'use strict';
  const kCanvasId = 'frostel-embed-canvas';
  const kMostPixels = 2560 * 1440;
  const kMostPixelRatio = 2;
  // Attributes of ours that are no setting.
  const kOwnAttributes = ['z-index', 'seed'];

  let canvas = null;
  let module = null;
  let stopped = false;

  function giveUp(reason) {
    if (stopped) return;
    stopped = true;
    try {
      console.warn('Frostel embed: ' + reason + '; the snowfall is off.');
      if (canvas) canvas.remove();
    } catch (e) {
      // Nothing more can be done without throwing into the page.
    }
  }

  // Emscripten ends a failed start with a rejection nobody awaits: ours are
  // told once by giveUp, not again as the page's uncaught error.
  function quietAbort(event) {
    const reason = event.reason;
    if (module === null && reason && /^(RuntimeError: )?Aborted\(/.test(String(reason.message || reason))) {
      event.preventDefault();
    }
  }

  function fit() {
    const width = Math.max(1, window.innerWidth);
    const height = Math.max(1, window.innerHeight);
    let ratio = Math.min(window.devicePixelRatio || 1, kMostPixelRatio);
    if (width * height * ratio * ratio > kMostPixels) ratio = Math.sqrt(kMostPixels / (width * height));
    canvas.width = Math.max(1, Math.round(width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.async = true;
      script.onload = () => resolve();
      script.onerror = () => reject(new Error(url + ' did not load'));
      (document.head || document.documentElement).append(script);
    });
  }

  function webglAvailable() {
    try {
      return !!document.createElement('canvas').getContext('webgl');
    } catch (e) {
      return false;
    }
  }

  function begin(base, settings, zIndex, seed) {
    if (!webglAvailable()) return giveUp('WebGL is not available in this browser');
    canvas = document.createElement('canvas');
    canvas.id = kCanvasId;
    canvas.setAttribute('aria-hidden', 'true');
    const style = canvas.style;
    style.position = 'fixed';
    style.left = '0';
    style.top = '0';
    style.width = '100vw';
    style.height = '100vh';
    style.pointerEvents = 'none';
    style.zIndex = zIndex;
    style.background = 'transparent';
    style.display = 'block';
    document.body.append(canvas);
    fit();
    window.addEventListener('unhandledrejection', quietAbort);

    const onFile = location.protocol === 'file:';
    const loads = [typeof createFrostel === 'function' ? Promise.resolve() : loadScript(new URL('frostel.js', base).href)];
    // A page from file:// may not fetch the wasm: its bytes come as a script.
    if (onFile) loads.push(loadScript(new URL('frostel-wasm.js', base).href));
    Promise.all(loads).then(() => {
      if (typeof createFrostel !== 'function') throw new Error('frostel.js defines no createFrostel');
      const options = {
        locateFile: (name) => new URL(name, base).href,
        print: () => {},
        printErr: () => {},
      };
      if (onFile) {
        const binary = atob(window.frostelWasmBase64);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
        options.wasmBinary = bytes;
      }
      return createFrostel(options);
    }).then((instance) => {
      if (stopped) return;
      module = instance;
      window.removeEventListener('unhandledrejection', quietAbort);
      start(settings, seed);
    }).catch((error) => {
      giveUp('the snowfall could not be loaded (' + (error && error.message ? error.message : error) + ')');
    });
  }

  function start(settings, seed) {
    module.ccall('frostel_canvas', null, ['string', 'number'], ['#' + kCanvasId, 1]);
    for (const [name, value] of settings) {
      if (module.ccall('frostel_set', 'number', ['string', 'string'], [name, value]) === 0) {
        console.warn('Frostel embed: data-' + name + '="' + value.slice(0, 64) + '" is not a setting it takes; ignored.');
      }
    }
    const reduceMotion = !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
    if (reduceMotion) module._frostel_hold(1);
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();
      module._frostel_context_lost();
    });
    canvas.addEventListener('webglcontextrestored', () => {
      if (module._frostel_context_restored() !== 1) giveUp('the lost graphics context could not be used again');
    });
    if (module._frostel_start(0, seed, 1 / 30, 0, 1) !== 1) return giveUp('WebGL gave no context');
    window.addEventListener('resize', () => {
      if (!stopped) fit();
    });
    if ('IntersectionObserver' in window) {
      new IntersectionObserver((entries) => {
        const shown = entries[entries.length - 1].isIntersecting;
        module._frostel_hidden(shown ? 0 : 1);
      }).observe(canvas);
    }
  }

  try {
    const script = document.currentScript;
    if (!script || !script.src) {
      giveUp('it must be loaded by a <script src="…/frostel-embed.js"> tag');
      return;
    }
    const base = new URL('.', script.src);
    const settings = [];
    let zIndex = '2147483647';
    let seed = Date.now() % 4294967296;
    for (const attribute of script.attributes) {
      if (!attribute.name.startsWith('data-')) continue;
      const name = attribute.name.slice(5);
      if (name === 'z-index') {
        if (/^-?[0-9]{1,10}$/.test(attribute.value)) zIndex = attribute.value;
      } else if (name === 'seed') {
        if (/^[0-9]{1,10}$/.test(attribute.value) && Number(attribute.value) <= 4294967295) seed = Number(attribute.value);
      } else if (!kOwnAttributes.includes(name)) {
        settings.push([name, attribute.value]);
      }
    }
    const go = () => {
      try {
        begin(base, settings, zIndex, seed);
      } catch (error) {
        giveUp(String(error));
      }
    };
    if (document.body) {
      go();
    } else {
      document.addEventListener('DOMContentLoaded', go, { once: true });
    }
  } catch (error) {
    giveUp(String(error));
  }
})();
