// The web page's cost beside a snowfall library's, in headless Chromium on
// SwiftShader (the software renderer every machine has): processor time of
// all of Chromium's processes, frames a second, and the JavaScript heap's
// garbage a frame. Run by tools/bench/web_cost.sh, which builds the page and
// installs the peer (react-snowfall, bundled into a scratch folder).
//
//   node tools/bench/web_cost.mjs --site DIR --peer DIR [--size WxH]
//     [--rounds N] [--seconds N] [--warm-up N] [--heap-seconds N]
//
// Rounds interleave the two pages in one browser, each in a fresh tab at the
// size given, measured over --seconds after --warm-up. Then the page alone
// for --heap-seconds (120 by default): the heap's use sampled four times a
// second, its rises summed (what was allocated: the collector takes it back
// later), over the frames drawn, for the whole stretch and its second half
// (steady drawing, after the engine's one-off work as the page warms up);
// the same for an empty page (the peer folder's empty.html) as the
// measurement's floor. Meanwhile the sampling heap profiler counts what the
// page's own code allocates (garbage included), and names the call paths
// that allocate most in the second half (on stderr). Prints the table; exits 1 when a page does
// not start or draws nothing.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

import { serveFolder } from '../../web/serve.mjs';

// puppeteer-core as the browser test pins it (web/test's npm packages).
const puppeteer = createRequire(new URL('../../web/test/package.json', import.meta.url))('puppeteer-core');

const options = { size: '1280x720', rounds: 3, seconds: 20, 'warm-up': 3, 'heap-seconds': 120 };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options) && key !== 'site' && key !== 'peer') {
    console.error(`web_cost.mjs: unknown option ${process.argv[i]}`);
    process.exit(2);
  }
  options[key] = process.argv[i + 1];
}
const [width, height] = String(options.size).split('x').map(Number);
const rounds = Number(options.rounds);
const seconds = Number(options.seconds);
const warmUp = Number(options['warm-up']);
const heapSeconds = Number(options['heap-seconds']);
if (!options.site || !options.peer || !(width > 0 && height > 0 && rounds >= 1 && seconds >= 2)) {
  console.error('web_cost.mjs: --site and --peer are needed, sizes and counts positive');
  process.exit(2);
}

const ticks = 100; // USER_HZ: /proc's clock ticks a second on Linux
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// utime + stime, in ticks, of the process and all its descendants.
function treeTicks(root) {
  const parents = new Map();
  const times = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      times.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, time] of times) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) {
        total += time;
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'frostel-web-cost-'));
const site = await serveFolder(options.site);
const peer = await serveFolder(options.peer);
const args = [
  '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.FROSTEL_CHROMIUM || '/usr/bin/chromium', headless: true, args, protocolTimeout: 300000,
});
const browserPid = browser.process().pid;
const version = await browser.version();
let failed = false;

// Animation frames the tab ran, counted from its first script on.
const countFrames = () => {
  window.__frames = 0;
  const tick = () => {
    window.__frames += 1;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

async function openTab(which) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  // Frostel's page counts its own frames; a second animation-frame loop
  // there would add its own cost and its own garbage (each callback's
  // timestamp is a new number on the heap) to the page's figures.
  if (which !== 'frostel') await page.evaluateOnNewDocument(countFrames);
  const origin = `http://127.0.0.1:${(which === 'frostel' ? site : peer).address().port}`;
  await page.goto(`${origin}/${which === 'empty' ? 'empty.html' : 'index.html'}`, { waitUntil: 'load' });
  if (which === 'frostel') {
    const ready = await page.evaluate(() => window.frostel.ready);
    if (!ready) throw new Error('the page found no WebGL');
  }
  return page;
}

// Frames the page drew: Frostel's own count, the peer's animation frames.
const framesOf = (page, which) =>
  page.evaluate((w) => (w === 'frostel' ? window.frostel.framesDrawn() : window.__frames), which);

async function measure(which) {
  const page = await openTab(which);
  try {
    await sleep(warmUp * 1000);
    const f0 = await framesOf(page, which);
    const t0 = treeTicks(browserPid);
    const start = performance.now();
    await sleep(seconds * 1000);
    const t1 = treeTicks(browserPid);
    const elapsed = (performance.now() - start) / 1000;
    const f1 = await framesOf(page, which);
    if (!(f1 > f0) || elapsed < 0.9 * seconds) throw new Error(`${which} drew ${f1 - f0} frames in ${elapsed} s`);
    return { cores: (t1 - t0) / ticks / elapsed, fps: (f1 - f0) / elapsed };
  } finally {
    await page.close();
  }
}

// Bytes allocated under the page's own code (frames from its origin: its
// scripts and its wasm, with the browser calls they make) in a sampling heap
// profile, and the three call paths that allocate the most.
function ownAllocations(profile, origin) {
  const paths = [];
  const walk = (node, stack, mine) => {
    const name = `${node.callFrame.functionName || '(anonymous)'}@${node.callFrame.url.split('/').pop()}`;
    const here = mine || node.callFrame.url.startsWith(origin);
    if (here && node.selfSize > 0) paths.push({ bytes: node.selfSize, path: [...stack, name].slice(-3).join(' > ') });
    for (const child of node.children) walk(child, [...stack, name], here);
  };
  walk(profile.head, [], false);
  paths.sort((a, b) => b.bytes - a.bytes);
  return { bytes: paths.reduce((sum, p) => sum + p.bytes, 0), top: paths.slice(0, 3) };
}

// The stretch in two halves, so that the second shows steady drawing apart
// from the engine's one-off work as the page warms up (its compilers' data).
async function heapPerFrame(which) {
  const page = await openTab(which);
  try {
    const cdp = await page.target().createCDPSession();
    const origin = new URL(page.url()).origin;
    await sleep(warmUp * 1000);
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    let last = (await cdp.send('Runtime.getHeapUsage')).usedSize;
    const first = last;
    const halves = [];
    for (let half = 0; half < 2; ++half) {
      // What is collected counts too: the garbage is what is looked for.
      await cdp.send('HeapProfiler.startSampling', {
        samplingInterval: 256, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true,
      });
      let risen = 0;
      const f0 = await framesOf(page, which);
      const end = performance.now() + (heapSeconds * 1000) / 2;
      while (performance.now() < end) {
        await sleep(250);
        const used = (await cdp.send('Runtime.getHeapUsage')).usedSize;
        if (used > last) risen += used - last;
        last = used;
      }
      const frames = (await framesOf(page, which)) - f0;
      const { profile } = await cdp.send('HeapProfiler.stopSampling');
      halves.push({ frames, risen, own: ownAllocations(profile, origin) });
    }
    await cdp.send('HeapProfiler.collectGarbage');
    const after = (await cdp.send('Runtime.getHeapUsage')).usedSize;
    const frames = halves[0].frames + halves[1].frames;
    const [, second] = halves;
    return {
      frames, perFrame: frames > 0 ? (halves[0].risen + second.risen) / frames : NaN, kept: after - first,
      secondPerFrame: second.frames > 0 ? second.risen / second.frames : NaN,
      ownPerFrame: (halves[0].own.bytes + second.own.bytes) / frames, ownSecondPerFrame: second.own.bytes / second.frames,
      top: second.own.top.map((p) => `${(p.bytes / second.frames).toFixed(1)} ${p.path}`),
    };
  } finally {
    await page.close();
  }
}

const results = { frostel: [], peer: [] };
try {
  for (let round = 1; round <= rounds; ++round) {
    for (const which of ['frostel', 'peer']) {
      const r = await measure(which);
      results[which].push(r);
      console.error(`round ${round}: ${which}: ${r.cores.toFixed(3)} cores at ${r.fps.toFixed(1)} fps`);
    }
  }
} catch (error) {
  console.error(`web_cost.mjs: ${error.message}`);
  failed = true;
}
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const n = v.length;
  return n === 0 ? NaN : n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
};
// The page's heap, and the floor of the measurement: an empty page that
// only counts its animation frames (the timestamps each callback gets are
// numbers on the heap).
let heap = null;
let floor = null;
if (!failed && heapSeconds > 0) {
  heap = await heapPerFrame('frostel');
  floor = await heapPerFrame('empty');
}
await browser.close();
site.close();
peer.close();
fs.rmSync(profile, { recursive: true, force: true });
if (failed) process.exit(1);

const row = (label, list) => {
  const cores = median(list.map((r) => r.cores));
  const fps = median(list.map((r) => r.fps));
  console.log(`| ${label} | ${cores.toFixed(2)} | ${fps.toFixed(1)} | ${((1000 * cores) / fps).toFixed(1)} |`);
  return { cores, fps };
};
console.log(`Measured with \`tools/bench/web_cost.sh\` (${new Date().toISOString().slice(0, 10)}): ${width}x${height}` +
  ` headless ${version} on SwiftShader, ${rounds} interleaved rounds` +
  ` of ${seconds} s after ${warmUp} s, medians; ${os.cpus().length} processors, load average` +
  ` ${os.loadavg()[0].toFixed(2)} after.`);
console.log('');
console.log('| page | cores (all of Chromium) | frames a second | processor ms a frame |');
console.log('|---|---|---|---|');
const ours = row('Frostel\'s page, defaults', results.frostel);
const theirs = row(`react-snowfall, ${process.env.FROSTEL_PEER_FLAKES || '?'} flakes`, results.peer);
if (heap) {
  console.log('');
  console.log(`JavaScript heap over ${heapSeconds} s of the page (${heap.frames} frames): ` +
    `${Math.round(heap.perFrame)} bytes allocated a frame (${Math.round(heap.secondPerFrame)} in the second half);` +
    ` ${Math.round(heap.kept)} bytes more kept after collection (an empty page counting its animation frames:` +
    ` ${Math.round(floor.perFrame)} bytes a frame, ${Math.round(floor.secondPerFrame)} in the second half).` +
    ` Sampled by the heap profiler meanwhile: ${heap.ownPerFrame.toFixed(1)} bytes a frame allocated under the` +
    ` page's own code, its scripts and wasm (${heap.ownSecondPerFrame.toFixed(1)} in the second half).`);
  for (const line of heap.top) console.error(`  the page's code, second half: ${line} bytes a frame`);
}
console.log('');
console.log('| target | measured | met |');
console.log('|---|---|---|');
const ratio = ours.cores / theirs.cores;
console.log(`| at most 0.5 × react-snowfall's cores, 60 frames a second held (59 or more) | ${ratio.toFixed(2)} × at ` +
  `${ours.fps.toFixed(1)} | ${ratio <= 0.5 && ours.fps >= 59 ? 'yes' : 'no'} |`);
