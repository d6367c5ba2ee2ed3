// A static server for the built page on 127.0.0.1: GET and HEAD of the
// folder's files only, nothing outside it. Every answer is `no-cache` with
// an ETag of the file's content: the browser keeps what it has (and its
// compiled wasm) and asks once a load whether it is still current, so a new
// build is never missed. Text and wasm go brotli- or gzip-compressed when
// the browser takes it. The browser test imports it; scripts/run.sh --web
// runs it:
//   node web/serve.mjs FOLDER [PORT]     (PORT 0 or none: a free one)
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
// Already compressed: sent as they are.
const kStored = new Set(['.png']);

// A file's bytes, ETag and compressed forms, read again when its size or
// time changes.
const kept = new Map();
function contentOf(file, stat) {
  const known = kept.get(file);
  if (known && known.size === stat.size && known.mtimeMs === stat.mtimeMs) return known;
  const bytes = fs.readFileSync(file);
  const entry = {
    size: stat.size,
    mtimeMs: stat.mtimeMs,
    bytes,
    etag: '"' + crypto.createHash('sha256').update(bytes).digest('base64url').slice(0, 27) + '"',
    br: null,
    gzip: null,
  };
  kept.set(file, entry);
  return entry;
}

// The encoding to send (br, gzip or none), from the request's Accept-Encoding.
function encodingFor(request, extension) {
  if (kStored.has(extension)) return null;
  const accepted = new Set();
  for (const part of String(request.headers['accept-encoding'] || '').toLowerCase().split(',')) {
    const [name, ...options] = part.trim().split(';');
    const q = options.map((o) => o.trim()).find((o) => o.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  const takes = (name) => accepted.has(name);
  if (takes('br')) return 'br';
  if (takes('gzip')) return 'gzip';
  return null;
}

export function serveFolder(folder, port = 0) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    const fail = (status) => {
      response.writeHead(status, { 'Content-Type': 'text/plain' });
      response.end(`${status}\n`);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405);
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (e) {
      return fail(400);
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + name);
    if (file !== root && !file.startsWith(root + path.sep)) return fail(404);
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) return fail(404);
      let entry;
      try {
        entry = contentOf(file, stat);
      } catch (e) {
        return fail(404);
      }
      const extension = path.extname(file);
      const headers = {
        'Content-Type': kTypes[extension] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: entry.etag,
        Vary: 'Accept-Encoding',
      };
      const wanted = String(request.headers['if-none-match'] || '');
      if (wanted.split(/\s*,\s*/).includes(entry.etag)) {
        response.writeHead(304, headers);
        return response.end();
      }
      const encoding = encodingFor(request, extension);
      let body = entry.bytes;
      if (encoding === 'br') {
        entry.br ??= zlib.brotliCompressSync(entry.bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 9 } });
        body = entry.br;
      } else if (encoding === 'gzip') {
        entry.gzip ??= zlib.gzipSync(entry.bytes, { level: 9 });
        body = entry.gzip;
      }
      if (encoding) headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fs.realpathSync(new URL(import.meta.url).pathname)) {
  const [folder, portText = '0'] = process.argv.slice(2);
  if (!folder || !/^[0-9]{1,5}$/.test(portText) || Number(portText) > 65535) {
    console.error('Usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const server = await serveFolder(folder, Number(portText));
  console.log(`Frostel's page is at http://127.0.0.1:${server.address().port}/ (Ctrl+C ends the server)`);
}
