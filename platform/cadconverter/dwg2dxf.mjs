// Reads a DWG or DWT drawing and writes it as an ASCII DXF file of the
// drawing's own release (2000 or later), through the DWG reader installed in
// the node_modules folder beside this script.
//
//   node --liftoff-only dwg2dxf.mjs <source> <target>
//
// Exit status: 0 written; 3 the DWG reader is not installed; 4 bad arguments
// or source unreadable; 5 the reader could not read the drawing; 6 the target
// could not be written.
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const EXIT_READER_MISSING = 3;
const EXIT_BAD_SOURCE = 4;
const EXIT_BAD_DRAWING = 5;
const EXIT_TARGET_FAILED = 6;

// Errors from this value up stop the reader; below it the drawing was read
// with parts it did not understand, which the DXF output simply lacks.
const DWG_ERR_CRITICAL = 128;

function fail(status, message) {
  process.stderr.write(`dwg2dxf: ${message}\n`);
  process.exit(status);
}

const args = process.argv.slice(2);
if (args.length !== 2) fail(EXIT_BAD_SOURCE, 'usage: dwg2dxf.mjs <source> <target>');
const [source, target] = args;

const wasmDir = join(dirname(fileURLToPath(import.meta.url)),
                     'node_modules', '@mlightcad', 'libredwg-web', 'wasm');
const glue = join(wasmDir, 'libredwg-web.js');
if (!existsSync(glue) || !existsSync(join(wasmDir, 'libredwg-web.wasm')))
  fail(EXIT_READER_MISSING, `DWG reader not installed (${wasmDir})`);

let content;
try {
  content = readFileSync(source);
} catch (e) {
  fail(EXIT_BAD_SOURCE, `cannot read ${source}: ${e.code ?? e.message}`);
}

let reader;
try {
  const { default: createModule } = await import(pathToFileURL(glue).href);
  reader = await createModule({
    locateFile: (name) => join(wasmDir, name),
    // The reader's own chatter is of no use to the caller.
    print: () => {},
    printErr: () => {},
  });
} catch (e) {
  fail(EXIT_READER_MISSING, `DWG reader cannot start: ${e.message}`);
}

// The reader works on its own in-memory file system.
const input = '/drawing.dwg';
const output = '/drawing.dxf';
let dxf;
try {
  reader.FS.writeFile(input, content);
  const error = reader.dwg_write_dxf(input, output);
  if (error >= DWG_ERR_CRITICAL || !reader.FS.analyzePath(output, false).exists)
    fail(EXIT_BAD_DRAWING, `cannot read the drawing ${source} (error ${error})`);
  dxf = reader.FS.readFile(output);
} catch (e) {
  fail(EXIT_BAD_DRAWING, `cannot read the drawing ${source}: ${e.message}`);
}
if (dxf.length === 0) fail(EXIT_BAD_DRAWING, `no DXF written for ${source}`);

try {
  writeFileSync(target, dxf);
} catch (e) {
  fail(EXIT_TARGET_FAILED, `cannot write ${target}: ${e.code ?? e.message}`);
}
process.exit(0);
