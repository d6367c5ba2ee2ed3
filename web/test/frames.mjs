// Frames as RGB bytes, top row first: frostel-render's PNG files read back,
// and how close two frames drawn by different rasterisers are.
//
// The browser's frames come from SwiftShader, the native ones from llvmpipe:
// the same program and the same vertices, but another texture filter
// precision and another sub-pixel grid, so textured pixels differ by a few
// levels and thin flake arms gain or lose single pixels. The tolerance: a
// pixel matches when the other frame holds, at the same place or one pixel
// away, a colour within kChannelSlack on every channel; the frames match
// when at most kEdgeShare of the pixels of either frame do not. (Measured
// at the sizes and levels of the test: at most 0.5 % unmatched; the next
// frame of the same snowfall 9 %, another seed 16 %.) The native frames of
// the two devices, on one rasteriser, meet a far tighter tolerance
// (tests/snow/frame_tolerance.h).
import fs from 'node:fs';
import zlib from 'node:zlib';

export const kChannelSlack = 16;
export const kEdgeShare = 0.01;

// An 8-bit RGB or RGBA (alpha dropped), non-interlaced PNG, from a file or a
// buffer (frostel-render's frames, the browser's screenshots, our icons).
export function readPng(file) {
  const data = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  if (Buffer.isBuffer(file)) file = 'the PNG';
  if (data.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error(`${file}: not a PNG`);
  let width = 0;
  let height = 0;
  let channels = 3;
  const chunks = [];
  for (let at = 8; at + 8 <= data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.subarray(at + 4, at + 8).toString('latin1');
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error(`${file}: not 8-bit RGB or RGBA`);
      }
      channels = body[9] === 6 ? 4 : 3;
    }
    if (type === 'IDAT') chunks.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  if (raw.length !== (stride + 1) * height) throw new Error(`${file}: image data of the wrong size`);
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : null;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[x - channels] : 0;
      const b = up ? up[x] : 0;
      const c = up && x >= channels ? up[x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      if (filter === 2) predicted = b;
      if (filter === 3) predicted = (a + b) >> 1;
      if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      if (filter > 4) throw new Error(`${file}: unknown filter ${filter}`);
      out[x] = (line[x] + predicted) & 0xff;
    }
  }
  if (channels === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, o = 0; i < pixels.length; i += 4, o += 3) pixels.copy(rgb, o, i, i + 3);
  return { width, height, rgb };
}

// The pixels of `a` (width x height RGB) with no colour of `b` near enough.
function unmatched(a, b, width, height) {
  let count = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 3;
      let matched = false;
      for (let dy = -1; dy <= 1 && !matched; ++dy) {
        for (let dx = -1; dx <= 1 && !matched; ++dx) {
          const xx = x + dx;
          const yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
          const j = (yy * width + xx) * 3;
          matched = Math.abs(a[i] - b[j]) <= kChannelSlack && Math.abs(a[i + 1] - b[j + 1]) <= kChannelSlack &&
                    Math.abs(a[i + 2] - b[j + 2]) <= kChannelSlack;
        }
      }
      if (!matched) ++count;
    }
  }
  return count;
}

export function comparison(a, b) {
  const result = { pixels: 0, unmatched: 0, sameSize: a.width === b.width && a.height === b.height };
  if (result.sameSize) {
    result.pixels = a.width * a.height;
    result.unmatched = Math.max(unmatched(a.rgb, b.rgb, a.width, a.height), unmatched(b.rgb, a.rgb, a.width, a.height));
  }
  result.withinTolerance = result.sameSize && result.pixels > 0 && result.unmatched <= kEdgeShare * result.pixels;
  result.describe = () => (result.sameSize
    ? `${(100 * result.unmatched / result.pixels).toFixed(2)} % of the pixels unmatched`
    : 'the frames differ in size');
  return result;
}

// The share of the pixels that have the commonest colour.
export function commonestShare(rgb) {
  const counts = new Map();
  for (let i = 0; i < rgb.length; i += 3) {
    const key = (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  return Math.max(...counts.values()) / (rgb.length / 3);
}
