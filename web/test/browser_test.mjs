// The web page in a real browser: headless Chromium (WebGL 1 on SwiftShader)
// driven through puppeteer-core, the page served from 127.0.0.1 on a free
// port. Run by scripts/test.sh (step "web"):
//
//   node --test-reporter=tap --test web/test/browser_test.mjs
//
// with FROSTEL_WEB_SITE (the built build/web/site), FROSTEL_RENDER (a native
// frostel-render), FROSTEL_WEB_WORK (a folder for its files) and optionally
// FROSTEL_WEB_SCREENSHOT (where to write the README's picture).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

import { comparison, commonestShare, readPng } from './frames.mjs';
import { serveFolder } from '../serve.mjs';

const run = promisify(execFile);
const site = process.env.FROSTEL_WEB_SITE;
const renderTool = process.env.FROSTEL_RENDER;
const work = process.env.FROSTEL_WEB_WORK;
assert.ok(site && fs.existsSync(path.join(site, 'index.html')), 'FROSTEL_WEB_SITE names no built page');
assert.ok(renderTool && fs.existsSync(renderTool), 'FROSTEL_RENDER names no frostel-render');
assert.ok(work, 'FROSTEL_WEB_WORK is not set');
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// Chromium on PATH or where FROSTEL_CHROMIUM says.
function findChromium() {
  if (process.env.FROSTEL_CHROMIUM) return process.env.FROSTEL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return '/usr/bin/chromium';
}

let server;
let origin;
let browser;
const problems = [];

before(async () => {
  server = await serveFolder(site);
  origin = `http://127.0.0.1:${server.address().port}`;
  const args = [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', `--user-data-dir=${fs.mkdtempSync(path.join(work, 'profile-'))}`,
  ];
  // The sandbox does not start as root; nobody else runs without it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, protocolTimeout: 120000 });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

// A page at `query` whose errors are collected; resolves once the snowfall
// started (true) or reported that it cannot (false).
async function open(query, { width = 640, height = 360, setUp } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  page.on('pageerror', (error) => problems.push(`${query}: page error: ${error.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) {
      problems.push(`${query}: console: ${m.text()}`);
    }
  });
  page.on('requestfailed', (r) => problems.push(`${query}: request failed: ${r.url()}`));
  // The console's own line for a failed load names no address: the
  // responses above do.

  if (setUp) await setUp(page);
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`${query}: ${r.status()} for ${r.url()}`);
  });
  await page.goto(origin + '/' + query, { waitUntil: 'load' });
  const ready = await page.evaluate(() => window.frostel.ready);
  return { page, ready };
}

// The seeded run's last frame as RGB rows, top row first (the browser's come
// bottom-up), once it is drawn.
async function seededFrame(page) {
  await page.waitForFunction(() => window.frostel.lastFrame, { timeout: 120000 });
  const { width, height, base64 } = await page.evaluate(() => {
    const f = window.frostel.lastFrame;
    let binary = '';
    for (let i = 0; i < f.rgba.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, f.rgba.subarray(i, i + 0x8000));
    }
    return { width: f.width, height: f.height, base64: btoa(binary) };
  });
  const rgba = Buffer.from(base64, 'base64');
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const from = ((height - 1 - y) * width + x) * 4;
      rgba.copy(rgb, (y * width + x) * 3, from, from + 3);
    }
  }
  return { width, height, rgb };
}

async function nextFrame(page) {
  return page.evaluate(async () => {
    const f = await window.frostel.capture();
    // The commonest colour and its share.
    const counts = new Map();
    for (let i = 0; i < f.rgba.length; i += 4) {
      const key = (f.rgba[i] << 16) | (f.rgba[i + 1] << 8) | f.rgba[i + 2];
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    let best = 0;
    let colour = 0;
    for (const [key, n] of counts) {
      if (n > best) [best, colour] = [n, key];
    }
    return { colour: colour.toString(16).padStart(6, '0'), share: best / (f.rgba.length / 4) };
  });
}

async function nativeFrame(renderer, { width, height, small, big, seed, skip }) {
  const prefix = path.join(work, `${renderer}-${width}x${height}-${small}-${big}`);
  await run(renderTool, ['--renderer', renderer, '--width', `${width}`, '--height', `${height}`, '--seed', `${seed}`,
    '--step', '0.04', '--skip', `${skip}`, '--small-flakes', `${small}`, '--big-flakes', `${big}`, '--output', prefix]);
  return readPng(`${prefix}-0001.png`);
}

const sizes = [[320, 240], [640, 360]];
const levels = [[0, 5], [5, 0], [5, 5]];

test('the seeded frame is frostel-render\'s, at two sizes and three level pairs', { timeout: 300000 }, async () => {
  for (const [width, height] of sizes) {
    for (const [small, big] of levels) {
      const run = { width, height, small, big, seed: 7, skip: 3 };
      const query = `?seed=7&step=0.04&skip=3&frames=1&small-flakes=${small}&big-flakes=${big}&smooth-edges=off`;
      const { page, ready } = await open(query, { width, height });
      assert.equal(ready, true, `${query}: no snowfall`);
      const web = await seededFrame(page);
      await page.close();
      const shader = await nativeFrame('shader', run);
      const classic = await nativeFrame('classic', run);
      assert.equal(web.width, width);
      assert.equal(web.height, height);
      assert.ok(commonestShare(web.rgb) < 0.995, `${query}: the frame shows no flakes`);
      const toShader = comparison(web, shader);
      const toClassic = comparison(web, classic);
      console.log(`  ${width}x${height} levels ${small}/${big}: shader path ${toShader.describe()}; classic ` +
                  `${toClassic.describe()}`);
      assert.ok(toShader.withinTolerance, `${query} against --renderer shader: ${toShader.describe()}`);
      assert.ok(toClassic.withinTolerance, `${query} against --renderer classic: ${toClassic.describe()}`);
    }
  }
});

// The test command's own check (tests/harness/planted_failures.sh) plants a
// passing and a failing test here and expects this step to fail.
if (process.env.FROSTEL_PLANTED_FAILURE === '1') {
  test('planted_pass', () => {});
  test('planted_failure', () => assert.fail('planted failure (FROSTEL_PLANTED_FAILURE)'));
}

test('another seed, or the next frame, is outside the tolerance', { timeout: 60000 }, async () => {
  const { page } = await open('?seed=8&step=0.04&skip=3&frames=1&smooth-edges=off', { width: 320, height: 240 });
  const web = await seededFrame(page);
  await page.close();
  const classic = await nativeFrame('classic', { width: 320, height: 240, small: 3, big: 3, seed: 7, skip: 3 });
  assert.equal(comparison(web, classic).withinTolerance, false);
  const { page: next } = await open('?seed=7&step=0.04&skip=4&frames=1&smooth-edges=off', { width: 320, height: 240 });
  const later = await seededFrame(next);
  await next.close();
  assert.equal(comparison(later, classic).withinTolerance, false);
});

test('the settings panel changes the picture and the choice survives a reload', { timeout: 120000 }, async () => {
  const { page, ready } = await open('');
  assert.equal(ready, true);
  const before = await nextFrame(page);
  assert.equal(before.colour, 'cce6ff', 'the default background colour dominates');
  // The panel lists the settings table's rows, not only the classic values.
  await page.click('#settings-button');
  for (const id of ['background-color', 'speed', 'small-flakes', 'big-flakes', 'show-framerate', 'frame-rate-limit',
    'proportions', 'smooth-edges']) {
    assert.ok(await page.$(`#setting-${id}`), `the panel has ${id}`);
  }
  assert.equal(await page.$('#setting-monitors'), null, 'one canvas has no monitors to choose');
  // Its heading names the version of this build, the file VERSION.
  const version = fs.readFileSync(new URL('../../VERSION', import.meta.url), 'utf8').trim();
  assert.equal(await page.$eval('#panel h1', (heading) => heading.textContent), `Frostel ${version}`);
  await page.$eval('#setting-background-color', (input) => {
    input.value = '#b01020';
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const after = await nextFrame(page);
  assert.equal(after.colour, 'b01020');
  assert.ok(after.share > 0.5, `the new colour dominates (${after.share})`);
  await page.select('#setting-speed', 'fast');
  // A setting the snowfall begins again for draws on a new canvas.
  const canvasBefore = await page.$('#snowfall');
  await page.select('#setting-smooth-edges', 'off');
  await page.select('#setting-proportions', 'match-screen');
  assert.equal(await canvasBefore.evaluate((c) => c.isConnected), false, 'the canvas was replaced');
  assert.equal((await nextFrame(page)).colour, 'b01020', 'drawing again, with the colour chosen');
  await page.reload({ waitUntil: 'load' });
  assert.equal(await page.evaluate(() => window.frostel.ready), true);
  assert.equal((await nextFrame(page)).colour, 'b01020', 'kept in localStorage');
  assert.equal(await page.$eval('#setting-speed', (s) => s.value), 'fast');
  assert.equal(await page.$eval('#setting-smooth-edges', (s) => s.value), 'off');
  // A link's value wins for that page; Defaults put everything back.
  await page.goto(origin + '/?background-color=0a1430', { waitUntil: 'load' });
  await page.evaluate(() => window.frostel.ready);
  assert.equal((await nextFrame(page)).colour, '0a1430');
  await page.click('#settings-button');
  await page.click('#defaults');
  assert.equal((await nextFrame(page)).colour, 'cce6ff');
  assert.equal(await page.$eval('#setting-speed', (s) => s.value), 'normal');
  // Damaged storage and refused link values change nothing and break nothing.
  await page.evaluate(() => localStorage.setItem('frostel.settings', '{"speed": 7, "small-flakes": "lots", '));
  await page.goto(origin + '/?speed=warp&background-color=%3Cb%3E', { waitUntil: 'load' });
  assert.equal(await page.evaluate(() => window.frostel.ready), true);
  assert.equal((await nextFrame(page)).colour, 'cce6ff');
  await page.close();
});

test('a hidden tab draws nothing', { timeout: 60000 }, async () => {
  const { page } = await open('');
  const count = () => page.evaluate(() => window.frostel.framesDrawn());
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  await wait(1000);
  const start = await count();
  const startTime = Date.now();
  await wait(3000);
  const visible = await count();
  assert.ok(visible > start, 'frames are drawn while the tab is shown');
  const perSecond = ((visible - start) * 1000) / (Date.now() - startTime);
  console.log(`  frames a second in the browser (640x360, default settings): ${perSecond.toFixed(1)}`);
  const other = await browser.newPage();
  await other.bringToFront();
  await wait(300);
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  const hiddenStart = await count();
  await wait(1000);
  assert.equal(await count(), hiddenStart, 'no frame while hidden');
  await page.bringToFront();
  await wait(500);
  assert.ok((await count()) > hiddenStart, 'drawing again once shown');
  await other.close();
  await page.close();
});

test('without WebGL the page says so', { timeout: 60000 }, async () => {
  const { page, ready } = await open('', {
    setUp: (p) => p.evaluateOnNewDocument(() => {
      HTMLCanvasElement.prototype.getContext = () => null;
    }),
  });
  assert.equal(ready, false);
  const text = await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
  assert.match(text, /WebGL is not available/);
  await page.close();
});

// --- The page as a product -------------------------------------------------

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page at `url` (any address) with problems and warnings of its own:
// for the failure paths, whose loads fail on purpose.
async function visit(url, { width = 640, height = 360, setUp, context = browser, waitReady = true } = {}) {
  const page = await context.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const seen = { errors: [], warnings: [] };
  page.on('pageerror', (error) => seen.errors.push(`page error: ${error.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') seen.errors.push(`console: ${m.text()}`);
    if (m.type() === 'warn' || m.type() === 'warning') seen.warnings.push(m.text());
  });
  if (setUp) await setUp(page);
  await page.goto(url, { waitUntil: 'load' });
  const ready = waitReady ? await page.evaluate(() => window.frostel.ready) : null;
  return { page, ready, seen };
}

// What a person sees: the page's screenshot as RGB, with the share of its
// commonest colour.
async function screenshotRgb(page) {
  const png = readPng(await page.screenshot({ type: 'png' }));
  return { ...png, share: commonestShare(png.rgb) };
}

function differingShare(a, b) {
  let differ = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) ++differ;
  }
  return differ / (a.rgb.length / 3);
}

// Copies of the site for the failure paths and the embed's host pages, on
// an origin of their own (the main one's service worker stays out of it).
const fixtures = path.join(work, 'fixtures');
let fixtureServer;
let fixtureOrigin;
function siteCopy(name, change = () => {}) {
  const folder = path.join(fixtures, name);
  fs.cpSync(site, folder, { recursive: true });
  change(folder);
  return folder;
}
before(async () => {
  fs.mkdirSync(fixtures, { recursive: true });
  siteCopy('missing-script', (f) => fs.rmSync(path.join(f, 'frostel.js')));
  siteCopy('damaged-wasm', (f) => {
    const wasm = fs.readFileSync(path.join(f, 'frostel.wasm'));
    fs.writeFileSync(path.join(f, 'frostel.wasm'), wasm.subarray(0, wasm.length >> 1));
  });
  // The embed over a host page: a field of one colour with a link and a
  // button at known places.
  const host = `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="web-icon-32.png">
<link rel="stylesheet" href="host.css"></head><body>
<a id="link" href="#clicked">a link under the snow</a><button id="button" type="button">a button</button>
<script src="host.js"></script><script src="frostel-embed.js" data-small-flakes="a-lot" data-speed="fast" defer></script>
</body></html>`;
  siteCopy('embed-host', (f) => {
    fs.writeFileSync(path.join(f, 'host.html'), host);
    fs.writeFileSync(path.join(f, 'host.css'), 'body{margin:0;background:#336699;height:100vh}' +
      '#link{position:absolute;left:40px;top:40px;width:200px;height:40px;display:block;background:#225577;color:#fff}' +
      '#button{position:absolute;left:40px;top:120px;width:200px;height:40px}');
    fs.writeFileSync(path.join(f, 'host.js'), "window.clicks = 0; document.getElementById('button')" +
      ".addEventListener('click', () => ++window.clicks);");
  });
  siteCopy('embed-damaged', (f) => {
    fs.writeFileSync(path.join(f, 'frostel.wasm'), 'not a wasm');
    fs.writeFileSync(path.join(f, 'host.html'), host);
    fs.writeFileSync(path.join(f, 'host.css'), 'body{background:#336699}');
    fs.writeFileSync(path.join(f, 'host.js'), '');
  });
  fixtureServer = await serveFolder(fixtures);
  fixtureOrigin = `http://127.0.0.1:${fixtureServer.address().port}`;
});
after(async () => {
  await new Promise((resolve) => (fixtureServer ? fixtureServer.close(resolve) : resolve()));
});

// The drawn frame's commonest colour, after the next frame: the snowfall is
// drawing, over `colour`, with flakes.
async function assertDrawing(page, colour, what) {
  const frame = await nextFrame(page);
  assert.equal(frame.colour, colour, `${what}: the background colour dominates`);
  assert.ok(frame.share > 0.4 && frame.share < 0.995, `${what}: flakes over the background (${frame.share})`);
}

test('a lost WebGL context comes back with the snowfall', { timeout: 120000 }, async () => {
  const { page, ready } = await open('?background-color=203040');
  assert.equal(ready, true);
  await page.evaluate(() => window.frostel.glErrors());
  await assertDrawing(page, '203040', 'before');
  // The extension object is kept: it restores the context it lost.
  await page.evaluate(() => {
    window.lose = document.getElementById('snowfall').getContext('webgl').getExtension('WEBGL_lose_context');
    window.lose.loseContext();
  });
  await page.waitForFunction(() => document.getElementById('snowfall').getContext('webgl').isContextLost());
  const lostAt = await page.evaluate(() => window.frostel.framesDrawn());
  // Not back within seconds: the page says so, and draws nothing meanwhile.
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 30000 });
  assert.match(await page.$eval('#message', (m) => m.textContent), /context was lost/);
  assert.ok((await page.evaluate(() => window.frostel.framesDrawn())) <= lostAt + 1, 'no frames while lost');
  const lostShot = await screenshotRgb(page);
  await page.evaluate(() => window.lose.restoreContext());
  await page.waitForFunction((n) => window.frostel.framesDrawn() > n + 5, { timeout: 30000 }, lostAt);
  assert.equal(await page.$eval('#message', (m) => m.hidden), true, 'the message goes once it is back');
  await assertDrawing(page, '203040', 'after the restore');
  // What a person sees: the snowfall again, moving.
  const first = await screenshotRgb(page);
  await sleep(500);
  const second = await screenshotRgb(page);
  assert.ok(differingShare(lostShot, first) > 0.02, 'the picture changed from the lost one');
  assert.ok(differingShare(first, second) > 0.001, 'the snowfall moves after the restore');
  assert.equal(await page.evaluate(() => window.frostel.glErrors()), 0);
  await page.close();
});

test('a seeded still is drawn again after a lost context and after a change', { timeout: 120000 }, async () => {
  const { page } = await open('?seed=7&step=0.04&skip=3&frames=1&smooth-edges=off', { width: 320, height: 240 });
  const first = await seededFrame(page);
  const again = async (action) => {
    await page.evaluate(() => { window.frostel.lastFrame = null; });
    await action();
    return seededFrame(page);
  };
  const restored = await again(() => page.evaluate(() => {
    const lose = document.getElementById('snowfall').getContext('webgl').getExtension('WEBGL_lose_context');
    lose.loseContext();
    setTimeout(() => lose.restoreContext(), 200);
  }));
  assert.equal(comparison(restored, first).withinTolerance, true, 'the same frame after the restore');
  // A colour change shows on the still, and Smooth Edges does not blacken it.
  await page.click('#settings-button');
  const red = await again(() => page.$eval('#setting-background-color', (input) => {
    input.value = '#b01020';
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }));
  assert.ok(red.rgb[0] === 0xb0 && red.rgb[1] === 0x10, 'the still shows the new colour');
  const smooth = await again(() => page.select('#setting-smooth-edges', 'on'));
  assert.ok(commonestShare(smooth.rgb) < 0.995 && smooth.rgb[0] === 0xb0, 'Smooth Edges keeps the still');
  await page.close();
});

test('stored names and values it does not take are kept when it writes', { timeout: 60000 }, async () => {
  const { page } = await open('');
  const foreign = {
    twinkle: 'on', '000_future': '7', monitors: '2', speed: 7, 'small-flakes': 'x'.repeat(65),
    'big-flakes': { nested: true }, fps: 'on',
  };
  await page.evaluate((v) => localStorage.setItem('frostel.settings', JSON.stringify(v)), foreign);
  await page.reload({ waitUntil: 'load' });
  assert.equal(await page.evaluate(() => window.frostel.ready), true);
  // The alias fps is this version's show-framerate.
  assert.equal(await page.$eval('#setting-show-framerate', (c) => c.checked), true);
  await page.click('#settings-button');
  await page.select('#setting-speed', 'fast');
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('frostel.settings')));
  assert.deepEqual(await stored(), { ...foreign, speed: 'fast' }, 'one change writes one name');
  await page.click('#setting-show-framerate');
  const { fps: alias, ...rest } = foreign;
  assert.equal(alias, 'on');
  assert.deepEqual(await stored(), { ...rest, speed: 'fast', 'show-framerate': 'off' }, 'the alias gives way');
  await page.click('#defaults');
  assert.deepEqual(await stored(), { twinkle: 'on', '000_future': '7', monitors: '2' },
    'Defaults forget this version\'s names only');
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('seeded values out of range warn with the range and what is used', { timeout: 120000 }, async () => {
  const cases = [
    ['seed=-1', /seed=-1 is not a whole number from 0 to 4294967295; using seed=1/],
    ['seed=4294967296', /seed=4294967296 .* using seed=1/],
    ['seed=7.5', /seed=7.5 .* using seed=1/],
    ['step=0', /step=0 is not a number of seconds above 0 and at most 60; using step=0.0333/],
    ['step=-0.04', /step=-0.04 .* using step=0.0333/],
    ['step=NaN', /step=NaN .* using step=0.0333/],
    ['skip=-5', /skip=-5 is not a whole number of frames from 0 to 1000000; using skip=0/],
    ['skip=1e9', /skip=1e9 .* using skip=1000000/],
    ['frames=abc', /frames=abc .* using frames=1/],
  ];
  for (const [query, expected] of cases) {
    // frames=1 draws a still; a huge skip is not waited for.
    const frames = query.startsWith('frames') ? '' : '&frames=1';
    const { page, seen } = await visit(`${origin}/?${query}${frames}&small-flakes=none&big-flakes=none`,
      { width: 160, height: 120 });
    assert.ok(seen.warnings.some((w) => expected.test(w)), `${query}: warned ${JSON.stringify(seen.warnings)}`);
    assert.deepEqual(seen.errors, [], `${query}: no error`);
    await page.close();
  }
  // step=0 is refused, not taken: the still is that of 1/30 s steps.
  const { page: zero } = await open('?seed=7&step=0&skip=3&frames=1&smooth-edges=off', { width: 320, height: 240 });
  const { page: thirtieth } = await open('?seed=7&skip=3&frames=1&smooth-edges=off', { width: 320, height: 240 });
  assert.equal(comparison(await seededFrame(zero), await seededFrame(thirtieth)).withinTolerance, true);
  await zero.close();
  await thirtieth.close();
});

test('a long skip draws in slices with progress, to frostel-render\'s frame', { timeout: 300000 }, async () => {
  const { page } = await open('?seed=7&step=0.04&skip=600&frames=1&smooth-edges=off', { width: 320, height: 240 });
  // The page answers while it draws, and says how far it is.
  await page.waitForFunction(() => /Drawing the seeded snowfall up to frame 601: [0-9]+ done/
    .test(document.getElementById('message').textContent) || window.frostel.lastFrame, { timeout: 120000 });
  const told = await page.$eval('#message', (m) => m.textContent);
  const web = await seededFrame(page);
  assert.equal(await page.$eval('#message', (m) => m.hidden), true, 'the progress line goes at the end');
  // 600 frames take far more than one slice on any software rasteriser.
  assert.match(told, /Drawing the seeded snowfall up to frame 601/, 'the progress was told');
  const native = await nativeFrame('classic', { width: 320, height: 240, small: 3, big: 3, seed: 7, skip: 600 });
  assert.ok(comparison(web, native).withinTolerance, `skip=600: ${comparison(web, native).describe()}`);
  await page.close();
});

test('failures each say one thing and leave no dead buttons', { timeout: 120000 }, async () => {
  const cases = [
    ['missing-script', /frostel\.js\) did not load/],
    ['damaged-wasm', /frostel\.wasm\) is missing or damaged/],
  ];
  for (const [folder, expected] of cases) {
    const { page, ready, seen } = await visit(`${fixtureOrigin}/${folder}/`);
    assert.equal(ready, false, folder);
    assert.match(await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent)), expected, folder);
    assert.equal(await page.$eval('#controls', (c) => c.hidden && getComputedStyle(c).display === 'none'), true,
      `${folder}: no buttons`);
    assert.deepEqual(seen.errors.filter((e) => /page error/.test(e)), [], `${folder}: nothing uncaught`);
    const shown = await page.$eval('#message', (m) => m.textContent);
    assert.doesNotMatch(shown, /ASSERTIONS|TypeError|undefined/, `${folder}: a sentence for people`);
    await page.close();
  }
  // Without WebGL: the sentence, no buttons.
  const { page: noGl, ready } = await visit(`${fixtureOrigin}/embed-host/index.html`, {
    setUp: (p) => p.evaluateOnNewDocument(() => { HTMLCanvasElement.prototype.getContext = () => null; }),
  });
  assert.equal(ready, false);
  assert.match(await noGl.$eval('#message', (m) => m.textContent), /WebGL is not available/);
  assert.equal(await noGl.$eval('#controls', (c) => getComputedStyle(c).display), 'none');
  await noGl.close();
  // Without JavaScript: the noscript sentence, no buttons.
  const { page: noJs } = await visit(`${fixtureOrigin}/embed-host/index.html`, {
    setUp: (p) => p.setJavaScriptEnabled(false), waitReady: false,
  });
  assert.match(await noJs.evaluate(() => document.body.innerText), /The snowfall needs JavaScript/);
  assert.equal(await noJs.$eval('#controls', (c) => getComputedStyle(c).display), 'none');
  await noJs.close();
});

test('the panel by keyboard and touch, the address and Copy link', { timeout: 120000 }, async () => {
  const context = await browser.createBrowserContext();
  await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const { page, ready } = await visit(`${origin}/?speed=slow&small-flakes=a-few`, { context, width: 390, height: 844 });
  assert.equal(ready, true);
  // Escape from a list of the panel closes it; focus goes back to Settings.
  await page.click('#settings-button');
  await page.focus('#setting-small-flakes');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#panel', (p) => p.hidden), true, 'Escape closed the panel');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-button');
  // A panel change leaves the address: a reload keeps the choice.
  await page.click('#settings-button');
  await page.select('#setting-speed', 'insane');
  assert.equal(await page.evaluate(() => location.search), '?small-flakes=a-few');
  await page.reload({ waitUntil: 'load' });
  await page.evaluate(() => window.frostel.ready);
  assert.equal(await page.$eval('#setting-speed', (s) => s.value), 'insane');
  // Touch targets of at least 24 x 24 CSS pixels, on a phone.
  await page.click('#settings-button');
  const small = await page.$$eval('#controls button:not([hidden]), #panel select, #panel input, #panel button',
    (all) => all.map((e) => [e.id, e.getBoundingClientRect()]).filter(([, r]) => r.width < 24 || r.height < 24)
      .map(([id, r]) => `${id} ${r.width}x${r.height}`));
  assert.deepEqual(small, []);
  // One spelling of frame rate.
  const labels = await page.$$eval('#panel label span', (all) => all.map((s) => s.textContent));
  assert.ok(labels.includes('Show Frame Rate') && labels.includes('Frame Rate Limit'), labels.join(', '));
  // The README's list of the panel's settings is the panel's.
  const readme = fs.readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
  const list = readme.slice(readme.indexOf('## In a web page')).match(/- \*\*Settings\*\*:([^]*?)\n- /)[1]
    .replace(/\s+/g, ' ');
  assert.deepEqual(labels.filter((label) => !list.includes(label)), [], 'README names every setting of the panel');
  // Copy link says so, and the link is what the page shows.
  await page.click('#share');
  await page.waitForFunction(() => document.getElementById('share').textContent !== 'Copy link');
  assert.equal(await page.$eval('#share', (b) => b.textContent), 'Copied');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, `${origin}/?speed=insane&small-flakes=a-few`);
  await page.click('#close');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-button');
  // The first tap on hidden controls only shows them.
  await page.evaluate(() => document.body.classList.add('idle'));
  const box = await (await page.$('#settings-button')).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await page.$eval('#panel', (p) => p.hidden), true, 'the first tap opened nothing');
  assert.equal(await page.evaluate(() => document.body.classList.contains('idle')), false, 'the controls show');
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await page.$eval('#panel', (p) => p.hidden), false, 'the second tap opens the panel');
  await page.click('#close');
  // In full screen a move brings the buttons back.
  await page.click('#fullscreen-button');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.evaluate(() => document.body.classList.add('idle'));
  await page.mouse.move(100, 100);
  await page.mouse.move(120, 130);
  assert.equal(await page.evaluate(() => document.body.classList.contains('idle')), false);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('controls')).opacity === '1');
  await page.close();
  await context.close();
});

test('reduced motion: Very Slow and a still frame until Play', { timeout: 60000 }, async () => {
  const { page, ready } = await visit(`${origin}/`, {
    setUp: (p) => p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]),
  });
  assert.equal(ready, true);
  assert.equal(await page.$eval('#setting-speed', (s) => s.value), 'very-slow');
  assert.equal(await page.$eval('#play-button', (b) => b.hidden), false);
  await page.waitForFunction(() => window.frostel.framesDrawn() >= 1);
  const still = await screenshotRgb(page);
  const held = await page.evaluate(() => window.frostel.framesDrawn());
  await sleep(1000);
  assert.equal(await page.evaluate(() => window.frostel.framesDrawn()), held, 'one still frame');
  assert.ok(still.share < 0.995, 'the still shows flakes');
  assert.equal(differingShare(still, await screenshotRgb(page)), 0, 'nothing moves');
  await page.click('#play-button');
  await page.waitForFunction((n) => window.frostel.framesDrawn() > n + 5, {}, held);
  assert.equal(await page.$eval('#play-button', (b) => b.hidden), true);
  await page.close();
});

test('offline once opened: the service worker keeps the page', { timeout: 120000 }, async () => {
  const context = await browser.createBrowserContext();
  const { page, ready } = await visit(`${origin}/?background-color=0a1430`, { context });
  assert.equal(ready, true);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
  assert.equal(manifest.display, 'fullscreen');
  assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
  for (const icon of manifest.icons) {
    const png = readPng(fs.readFileSync(path.join(site, icon.src)));
    assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1,
    uploadThroughput: -1 });
  await page.reload({ waitUntil: 'load' });
  assert.equal(await page.evaluate(() => window.frostel.ready), true, 'offline, it starts');
  await assertDrawing(page, '0a1430', 'offline');
  await page.close();
  await context.close();
});

test('a new build\'s service worker replaces the old cache', { timeout: 120000 }, async () => {
  const folder = siteCopy('versions');
  const context = await browser.createBrowserContext();
  const { page, ready } = await visit(`${fixtureOrigin}/versions/`, { context });
  assert.equal(ready, true);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const keys = () => page.evaluate(() => caches.keys());
  const [old] = await keys();
  assert.match(old, /^frostel-[0-9a-f]{16}$/);
  // A new build: one file changed, the worker made again by the build's own step.
  fs.appendFileSync(path.join(folder, 'page.css'), '\n#panel h1 { letter-spacing: 0.05em; }\n');
  await run(process.execPath, [new URL('../finish_site.mjs', import.meta.url).pathname, folder,
    new URL('../page/sw.js', import.meta.url).pathname]);
  await page.evaluate(async () => (await navigator.serviceWorker.ready).update());
  await page.waitForFunction((was) => caches.keys().then((k) => k.length === 1 && k[0] !== was), { timeout: 30000 },
    old);
  await page.reload({ waitUntil: 'load' });
  const css = await page.evaluate(async () => (await fetch('page.css')).text());
  assert.match(css, /letter-spacing: 0.05em/, 'the new build\'s files are served');
  await page.close();
  await context.close();
});

test('the release folder opens from file://', { timeout: 60000 }, async () => {
  const folder = path.join(work, 'unzipped release', 'frostel-web');
  fs.cpSync(site, folder, { recursive: true });
  assert.ok(fs.readFileSync(path.join(folder, 'README.txt'), 'utf8').includes('frostel-embed.js'));
  const { page, ready, seen } = await visit(`file://${encodeURI(folder)}/index.html?background-color=0a1430`);
  assert.equal(ready, true);
  await assertDrawing(page, '0a1430', 'from file://');
  await page.click('#settings-button');
  await page.click('#defaults');
  await assertDrawing(page, 'cce6ff', 'Defaults from file://');
  assert.deepEqual(seen.errors, []);
  await page.close();
  // The embed from file:// too.
  fs.copyFileSync(path.join(fixtures, 'embed-host', 'host.html'), path.join(folder, 'host.html'));
  fs.copyFileSync(path.join(fixtures, 'embed-host', 'host.css'), path.join(folder, 'host.css'));
  fs.copyFileSync(path.join(fixtures, 'embed-host', 'host.js'), path.join(folder, 'host.js'));
  const { page: host, seen: hostSeen } = await visit(`file://${encodeURI(folder)}/host.html`, { waitReady: false });
  await host.waitForFunction(() => document.getElementById('frostel-embed-canvas'));
  await sleep(1500);
  const shot = await screenshotRgb(host);
  assert.ok(shot.share < 0.99, 'flakes over the host page');
  assert.deepEqual(hostSeen.errors, []);
  await host.close();
});

test('the embed: over the host page, click-through, nothing stored, never throwing', { timeout: 120000 },
  async () => {
    const context = await browser.createBrowserContext();
    const { page, seen } = await visit(`${fixtureOrigin}/embed-host/host.html`, { context, waitReady: false });
    await page.waitForFunction(() => document.getElementById('frostel-embed-canvas'));
    const style = await page.$eval('#frostel-embed-canvas', (c) => {
      const s = getComputedStyle(c);
      return { position: s.position, events: s.pointerEvents, alpha: c.getContext('webgl').getContextAttributes() };
    });
    assert.equal(style.position, 'fixed');
    assert.equal(style.events, 'none');
    assert.equal(style.alpha.alpha && style.alpha.premultipliedAlpha, true);
    await sleep(1500);
    // The page's own colour between the flakes, the flakes over it, moving.
    const first = await screenshotRgb(page);
    let hostColour = 0;
    for (let i = 0; i < first.rgb.length; i += 3) {
      if (first.rgb[i] === 0x33 && first.rgb[i + 1] === 0x66 && first.rgb[i + 2] === 0x99) ++hostColour;
    }
    const share = hostColour / (first.rgb.length / 3);
    assert.ok(share > 0.3 && share < 0.99, `the host's colour shows between flakes (${share})`);
    await sleep(300);
    assert.ok(differingShare(first, await screenshotRgb(page)) > 0.001, 'the flakes move');
    // Clicks reach the page.
    await page.mouse.click(140, 60);
    assert.equal(await page.evaluate(() => location.hash), '#clicked');
    await page.mouse.click(140, 140);
    assert.equal(await page.evaluate(() => window.clicks), 1);
    // Nothing stored, nothing registered.
    const kept = await page.evaluate(async () => ({
      local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
      workers: (await navigator.serviceWorker.getRegistrations()).length,
      databases: (await indexedDB.databases()).length, caches: (await caches.keys()).length,
    }));
    assert.deepEqual(kept, { local: 0, session: 0, cookie: '', workers: 0, databases: 0, caches: 0 });
    assert.deepEqual(seen.errors, []);
    await page.close();
    // Out of sight, nothing is drawn: the WebGL draw calls are counted.
    const { page: counted } = await visit(`${fixtureOrigin}/embed-host/host.html`, {
      context, waitReady: false,
      setUp: (p) => p.evaluateOnNewDocument(() => {
        window.draws = 0;
        for (const name of ['drawArrays', 'drawElements']) {
          const real = WebGLRenderingContext.prototype[name];
          WebGLRenderingContext.prototype[name] = function (...args) {
            ++window.draws;
            return real.apply(this, args);
          };
        }
      }),
    });
    const draws = () => counted.evaluate(() => window.draws);
    await counted.waitForFunction(() => window.draws > 50, { timeout: 30000 });
    await counted.$eval('#frostel-embed-canvas', (c) => { c.style.display = 'none'; });
    await sleep(500);
    const outOfSight = await draws();
    await sleep(1000);
    assert.equal(await draws(), outOfSight, 'no draws while the canvas is out of sight');
    await counted.$eval('#frostel-embed-canvas', (c) => { c.style.display = 'block'; });
    await counted.waitForFunction((n) => window.draws > n + 50, { timeout: 30000 }, outOfSight);
    await counted.close();
    // The site's demo page, under its Content-Security-Policy.
    const { page: demo, seen: demoSeen } = await visit(`${origin}/embed-demo.html`, { context, waitReady: false });
    await demo.waitForFunction(() => document.getElementById('frostel-embed-canvas'));
    await sleep(1000);
    assert.ok((await screenshotRgb(demo)).share < 0.9, 'the demo shows its text under flakes');
    await demo.click('#demo-button');
    assert.equal(await demo.$eval('#demo-count', (c) => c.textContent), '1');
    assert.deepEqual(demoSeen.errors, []);
    await demo.close();
    // Reduced motion: a still frame.
    const { page: still } = await visit(`${fixtureOrigin}/embed-host/host.html`, {
      context, waitReady: false,
      setUp: (p) => p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]),
    });
    await still.waitForFunction(() => document.getElementById('frostel-embed-canvas'));
    await sleep(1500);
    const a = await screenshotRgb(still);
    await sleep(500);
    assert.equal(differingShare(a, await screenshotRgb(still)), 0, 'reduced motion: nothing moves');
    assert.ok(a.share < 0.99, 'reduced motion: the still shows flakes');
    await still.close();
    // A damaged wasm: one line, the canvas gone, nothing thrown.
    const { page: broken, seen: brokenSeen } = await visit(`${fixtureOrigin}/embed-damaged/host.html`,
      { context, waitReady: false });
    await broken.waitForFunction(() => !document.getElementById('frostel-embed-canvas'), { timeout: 30000 });
    await sleep(500);
    const lines = brokenSeen.warnings.filter((w) => w.startsWith('Frostel embed:'));
    assert.equal(lines.length, 1, JSON.stringify(brokenSeen.warnings));
    assert.equal(await broken.$('#frostel-embed-canvas'), null);
    assert.deepEqual(brokenSeen.errors.filter((e) => !/Failed to load resource/.test(e)), []);
    await broken.close();
    await context.close();
  });

// Bytes a frame that the page's own code (its scripts and its wasm, with
// the browser calls they make) allocates on the JavaScript heap, garbage
// included, by the sampling heap profiler; the least of a few stretches of
// frames, so that the engine's one-off work as the page warms up (its
// compilers' data, in bursts) does not count, while what every frame makes
// shows in each stretch.
async function allocatedPerFrame(page, { stretches = 3, frames = 100 } = {}) {
  const cdp = await page.target().createCDPSession();
  const drawn = () => page.evaluate(() => window.frostel.framesDrawn());
  const reach = async (count) => {
    try {
      await page.waitForFunction((n) => window.frostel.framesDrawn() >= n, { timeout: 60000, polling: 50 }, count);
    } catch (error) {
      throw new Error(`waiting for frame ${count} to be drawn: ${error.message}`);
    }
  };
  const ours = (node, below) => {
    const mine = below || node.callFrame.url.startsWith(origin);
    return (mine ? node.selfSize : 0) + node.children.reduce((sum, child) => sum + ours(child, mine), 0);
  };
  await cdp.send('HeapProfiler.enable');
  await reach(120);
  let least = Infinity;
  for (let i = 0; i < stretches; ++i) {
    await cdp.send('HeapProfiler.startSampling', {
      samplingInterval: 64, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true,
    });
    const first = await drawn();
    await reach(first + frames);
    const { profile } = await cdp.send('HeapProfiler.stopSampling');
    least = Math.min(least, ours(profile.head, false) / ((await drawn()) - first));
  }
  await cdp.detach();
  return least;
}

// A number the wasm hands to JavaScript that is not a small integer is boxed
// anew: uniforms, depth ranges or clock readings passed that way on every
// frame make a few hundred bytes of garbage a frame. With the counter, a
// paced limit and the classic motion too.
test('steady drawing makes no JavaScript garbage', { timeout: 120000 }, async () => {
  for (const query of ['', '?show-framerate=on&frame-rate-limit=120&motion=classic']) {
    const { page, ready } = await open(query, { width: 320, height: 240 });
    assert.equal(ready, true, `${query}: no snowfall`);
    const bytes = await allocatedPerFrame(page);
    await page.close();
    console.log(`  ${query || 'defaults'}: ${bytes.toFixed(1)} bytes allocated a frame by the page's code`);
    assert.ok(bytes < 100, `${query || 'defaults'}: ${bytes.toFixed(1)} bytes allocated a frame`);
  }
});

test('the server: ETag and no-cache, compressed text and wasm', { timeout: 30000 }, async () => {
  const get = (name, headers = {}) => new Promise((resolve, reject) => {
    http.get(`${origin}/${name}`, { headers }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
  const wasm = fs.readFileSync(path.join(site, 'frostel.wasm'));
  for (const [encoding, inflate] of [['br', zlib.brotliDecompressSync], ['gzip', zlib.gunzipSync]]) {
    const r = await get('frostel.wasm', { 'accept-encoding': encoding });
    assert.equal(r.headers['content-encoding'], encoding);
    assert.ok(r.body.length < wasm.length, `${encoding} is smaller`);
    assert.ok(inflate(r.body).equals(wasm), `${encoding} gives the wasm back`);
  }
  const plain = await get('frostel.wasm');
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.equal(plain.headers['cache-control'], 'no-cache');
  assert.ok(plain.body.equals(wasm));
  const again = await get('frostel.wasm', { 'if-none-match': plain.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  assert.equal((await get('frostel.wasm', { 'if-none-match': '"other"' })).status, 200);
  assert.equal((await get('web-icon-32.png', { 'accept-encoding': 'gzip' })).headers['content-encoding'], undefined);
  // What a first visit transfers, gzip-compressed: the assets are embedded
  // stored, and the wire compression keeps the page within a fifth of the
  // 179730 bytes it was with compressed assets and a hand-written inflater.
  let transferred = 0;
  for (const name of ['index.html', 'page.js', 'page.css', 'frostel.js', 'frostel.wasm']) {
    transferred += (await get(name, { 'accept-encoding': 'gzip' })).body.length;
  }
  console.log(`  the page's transfer, gzip: ${transferred} bytes`);
  assert.ok(transferred <= 1.2 * 179730, `the page transfers ${transferred} bytes`);
  // The page's head: what a browser tab and a search show, and the policy
  // it runs under (no inline script: every test here ran under it).
  const html = (await get('index.html')).body.toString();
  assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'self' 'wasm-unsafe-eval'/);
  assert.match(html, /<meta name="description" content="[^"]{20,}">/);
  assert.match(html, /<link rel="icon" type="image\/png" sizes="32x32" href="web-icon-32.png">/);
  assert.doesNotMatch(html, /<script>|<script [^>]*>[^<]/, 'no inline script');
});

test('no page, console or OpenGL errors', { timeout: 60000 }, async () => {
  const { page } = await open('?show-framerate=on&proportions=match-screen', { width: 960, height: 540 });
  await page.evaluate(() => window.frostel.glErrors());
  await nextFrame(page);
  await page.click('#settings-button');
  await nextFrame(page);
  assert.equal(await page.evaluate(() => window.frostel.glErrors()), 0);
  // Smooth edges are Automatic: SwiftShader is a software renderer, so the
  // context asked for no antialiasing; On asks for it.
  const antialias = (p) => p.$eval('#snowfall', (c) => c.getContext('webgl').getContextAttributes().antialias);
  assert.equal(await antialias(page), false);
  const { page: on } = await open('?smooth-edges=on', { width: 320, height: 240 });
  assert.equal(await antialias(on), true);
  await on.close();
  // The README's picture: the page with its settings panel open, tall
  // enough for the whole panel to show (it scrolls in a lower window).
  if (process.env.FROSTEL_WEB_SCREENSHOT) {
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    await nextFrame(page);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await page.screenshot({ path: process.env.FROSTEL_WEB_SCREENSHOT });
  }
  await page.close();
  assert.deepEqual(problems, []);
});
