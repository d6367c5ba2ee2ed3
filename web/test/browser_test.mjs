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
import path from 'node:path';
import { promisify } from 'node:util';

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

// The frame as RGB rows, top row first (the browser's come bottom-up).
async function seededFrame(page) {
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
  // The README's picture: the page with its settings panel open.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  if (process.env.FROSTEL_WEB_SCREENSHOT) await page.screenshot({ path: process.env.FROSTEL_WEB_SCREENSHOT });
  await page.close();
  assert.deepEqual(problems, []);
});
