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

// Group 70 bit of a frozen layer.
const LAYER_FROZEN = 1;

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
const wrapper = join(wasmDir, '..', 'dist', 'libredwg-web.js');
if (!existsSync(glue) || !existsSync(wrapper) || !existsSync(join(wasmDir, 'libredwg-web.wasm')))
  fail(EXIT_READER_MISSING, `DWG reader not installed (${wasmDir})`);

let content;
try {
  content = readFileSync(source);
} catch (e) {
  fail(EXIT_BAD_SOURCE, `cannot read ${source}: ${e.code ?? e.message}`);
}

let reader;
let LibreDwg;
try {
  const { default: createModule } = await import(pathToFileURL(glue).href);
  ({ LibreDwg } = await import(pathToFileURL(wrapper).href));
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
// The reader's DXF writer marks every layer as off (a negative colour), so
// each layer's own state is taken from the drawing and written over it.
function layerStates() {
  const states = new Map();
  let data;
  try {
    const opened = reader.dwg_read_file(input);
    if (opened.error >= DWG_ERR_CRITICAL) return states;
    data = opened.data;
    const dwg = LibreDwg.createByWasmInstance(reader);
    for (const layer of dwg.dwg_getall_LAYER(data)) {
      const name = dwg.dwg_dynapi_entity_data(layer, 'name');
      if (typeof name !== 'string') continue;
      states.set(name, {
        off: dwg.dwg_dynapi_entity_data(layer, 'off') != 0,
        frozen: dwg.dwg_dynapi_entity_data(layer, 'frozen') != 0,
      });
    }
  } catch {
    // Without the states every layer is taken as on, as the writer's sign
    // says nothing.
  } finally {
    if (data) {
      try {
        reader.dwg_free(data);
      } catch {}
    }
  }
  return states;
}

// Text as one byte per character, so the file's bytes pass through unchanged.
function asLatin1(bytes) {
  return Buffer.from(bytes).toString('latin1');
}

// Sets the sign of each LAYER entry's colour (group 62) and its frozen bit
// (group 70) from the drawing's states; a layer not found there is on.
function carryLayerStates(dxfBytes, states) {
  const lines = asLatin1(dxfBytes).split('\n');
  const value = (i) => lines[i].replace(/\r$/, '').trim();
  const replace = (i, text) => {
    const cr = lines[i].endsWith('\r') ? '\r' : '';
    const width = lines[i].replace(/\r$/, '').length;
    lines[i] = text.padStart(width) + cr;
  };
  const byName = (raw) => {
    if (states.has(raw)) return states.get(raw);
    const utf8 = Buffer.from(raw, 'latin1').toString('utf8');
    return states.get(utf8);
  };
  let inLayers = false;
  let entry = null;
  const finish = () => {
    if (!entry) return;
    const state = (entry.name !== undefined && byName(entry.name)) || { off: false, frozen: false };
    if (entry.colour !== undefined) {
      const aci = Math.abs(parseInt(value(entry.colour), 10)) || 7;
      replace(entry.colour, String(state.off ? -aci : aci));
    }
    if (entry.flags !== undefined) {
      const flags = parseInt(value(entry.flags), 10) || 0;
      replace(entry.flags, String(state.frozen ? flags | LAYER_FROZEN : flags & ~LAYER_FROZEN));
    }
    entry = null;
  };
  for (let i = 0; i + 1 < lines.length; i += 2) {
    const code = value(i);
    const v = value(i + 1);
    if (code === '0') {
      finish();
      if (v === 'TABLE' && i + 3 < lines.length && value(i + 2) === '2' && value(i + 3) === 'LAYER')
        inLayers = true;
      else if (v === 'ENDTAB')
        inLayers = false;
      else if (inLayers && v === 'LAYER')
        entry = {};
      continue;
    }
    if (!entry) continue;
    if (code === '2') entry.name = lines[i + 1].replace(/\r$/, '');
    else if (code === '62') entry.colour = i + 1;
    else if (code === '70') entry.flags = i + 1;
  }
  finish();
  return Buffer.from(lines.join('\n'), 'latin1');
}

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
dxf = carryLayerStates(dxf, layerStates());

try {
  writeFileSync(target, dxf);
} catch (e) {
  fail(EXIT_TARGET_FAILED, `cannot write ${target}: ${e.code ?? e.message}`);
}
process.exit(0);
