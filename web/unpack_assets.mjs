// The web build's packed assets, stored: each container of resources/ is
// written to OUTPUT_DIR with its zlib stream inflated (header byte 2, the
// compressed flag, 0), so that the page needs no inflater of its own; the
// server's brotli or gzip shrinks them on the way instead. Run by
// resources/CMakeLists.txt when the web build configures:
//
//   node unpack_assets.mjs OUTPUT_DIR CONTAINER...
//
// A container that does not inflate to the size its header gives stops the
// build.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const kHeaderBytes = 8;
const [outputDir, ...containers] = process.argv.slice(2);
if (!outputDir || containers.length === 0) {
  console.error('Usage: node unpack_assets.mjs OUTPUT_DIR CONTAINER...');
  process.exit(2);
}
fs.mkdirSync(outputDir, { recursive: true });
for (const file of containers) {
  const data = fs.readFileSync(file);
  const headerSize = data.length >= kHeaderBytes ? data[0] : 0;
  if (headerSize < kHeaderBytes || headerSize > data.length) {
    console.error(`unpack_assets.mjs: ${file}: not a packed container`);
    process.exit(1);
  }
  const header = Buffer.from(data.subarray(0, headerSize));
  let image = data.subarray(headerSize);
  if (header[2] !== 0) {
    const unpackedSize = header.readUInt32LE(4);
    try {
      image = zlib.inflateSync(image);
    } catch (error) {
      console.error(`unpack_assets.mjs: ${file}: ${error.message}`);
      process.exit(1);
    }
    if (image.length !== unpackedSize) {
      console.error(`unpack_assets.mjs: ${file}: ${image.length} bytes inflated, the header says ${unpackedSize}`);
      process.exit(1);
    }
    header[2] = 0;
  }
  const out = path.join(outputDir, path.basename(file));
  const bytes = Buffer.concat([header, image]);
  // Written only when changed, so that an unchanged asset rebuilds nothing.
  if (!fs.existsSync(out) || !fs.readFileSync(out).equals(bytes)) fs.writeFileSync(out, bytes);
}
