// Finishes the built site (web/CMakeLists.txt runs it after the link):
//
//   node finish_site.mjs SITE FILE...
//
// copies the page's own files (and icons) into SITE, writes frostel-wasm.js
// (the wasm as a script: a page opened from file:// may not fetch a file,
// but it may load a script) and fills in the service worker's list of the
// site's files and its version, a hash of their contents, so that a new
// build replaces the cache of the old one.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [site, ...inputs] = process.argv.slice(2);
if (!site || !fs.existsSync(path.join(site, 'frostel.wasm'))) {
  console.error('Usage: node finish_site.mjs SITE FILE... (SITE holds the linked frostel.js and frostel.wasm)');
  process.exit(2);
}
for (const input of inputs) fs.copyFileSync(input, path.join(site, path.basename(input)));

const wasm = fs.readFileSync(path.join(site, 'frostel.wasm'));
fs.writeFileSync(path.join(site, 'frostel-wasm.js'),
  '// frostel.wasm as base64, for pages opened from file:// (written by the build).\n' +
  `window.frostelWasmBase64 = '${wasm.toString('base64')}';\n`);

// What the service worker keeps: every file a served page or its install
// uses; not the worker itself, nor the wasm script a served page never loads.
const skipped = new Set(['sw.js', 'frostel-wasm.js', 'README.txt']);
const names = fs.readdirSync(site).filter((n) => !skipped.has(n) && fs.statSync(path.join(site, n)).isFile()).sort();
const hash = crypto.createHash('sha256');
for (const name of names) {
  hash.update(name + '\0');
  hash.update(fs.readFileSync(path.join(site, name)));
}
const worker = path.join(site, 'sw.js');
const template = fs.readFileSync(worker, 'utf8');
const filled = template.replace("'@VERSION@'", `'${hash.digest('hex').slice(0, 16)}'`)
  .replace("['@FILES@']", JSON.stringify(['./', ...names]));
if (filled === template) {
  console.error('finish_site.mjs: sw.js has no @VERSION@ and @FILES@ to fill in');
  process.exit(1);
}
fs.writeFileSync(worker, filled);
