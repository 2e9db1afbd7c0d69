// The page's glue: the terminal (xterm.js), the program (nthroots_page.js
// and its wasm) and what runs between them: the program's bytes to the
// terminal, the terminal's data and the page's key events (as keyboard
// protocol reports, keys.js) to the program, the terminal's size, the
// separators, the picture beside the terminal and the line that says how
// the program ended. The program reaches it as Module.nthrootsPage.

import { Terminal } from './xterm/xterm.js';
import createNthroots from './nthroots_page.js';
import { keyReport, typesText, ProtocolState } from './keys.js';

const COLUMNS = 80;
const MIN_ROWS = 10;
const FONT_SIZE = 15;
const MIN_FONT_SIZE = 8;

// xterm's own palette: the program's contrast rule judges the palette
// colours by these values, so the page shows exactly what it judged.
const XTERM_PALETTE = {
  black: '#000000', red: '#cd0000', green: '#00cd00', yellow: '#cdcd00',
  blue: '#0000ee', magenta: '#cd00cd', cyan: '#00cdcd', white: '#e5e5e5',
  brightBlack: '#7f7f7f', brightRed: '#ff0000', brightGreen: '#00ff00', brightYellow: '#ffff00',
  brightBlue: '#5c5cff', brightMagenta: '#ff00ff', brightCyan: '#00ffff', brightWhite: '#ffffff',
};
// The page's own background (nthroots.css): the terminal takes it, and the
// program reads it back with OSC 11 to keep its title readable on it.
const SCHEMES = {
  light: { background: '#fbfbf8', foreground: '#1e1e1e', cursor: '#1e1e1e', cursorAccent: '#fbfbf8',
           selectionBackground: '#b7d3f2' },
  dark: { background: '#1b1d21', foreground: '#e6e6e6', cursor: '#e6e6e6', cursorAccent: '#1b1d21',
          selectionBackground: '#3d5a80' },
};

const EXIT_TEXTS = {
  0: 'it ended normally',
  1: 'it ended with an error',
  131: 'Ctrl+Break ended it',
};

const encoder = new TextEncoder();
const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');
const scheme = () => (darkQuery.matches ? SCHEMES.dark : SCHEMES.light);

/// The separators of the page's language, or the decimal one chosen.
export function separatorTexts(choice, language) {
  const parts = new Intl.NumberFormat(language).formatToParts(1234567.5);
  const part = type => (parts.find(p => p.type === type) || {}).value;
  let decimal = part('decimal') || '.';
  let group = part('group') || ',';
  if (choice === '.' || choice === ',') {
    decimal = choice;
    group = choice === '.' ? ',' : '.';
  }
  return { decimal, group };
}

/// What the program calls (Module.nthrootsPage): one per run.
class PageIo {
  constructor(term, separators) {
    this.term = term;
    this.separators = separators;
    this.input = [];          // Uint8Arrays not yet read
    this.reader = null;       // the read waiting: { resolve, timer }
    this.pending = 0;         // bytes written and not yet shown by the terminal
    this.drainers = [];       // { limit, resolve }
    this.resized = false;
    this.closed = false;
    this.breakPending = false;  // Ctrl+Break pressed: the next write ends the program
  }

  push(bytes) {
    if (this.closed || bytes.length === 0) return;
    this.input.push(bytes);
    if (this.reader) this.answerRead();
  }

  answerRead() {
    const { resolve, timer, capacity } = this.reader;
    this.reader = null;
    if (timer !== null) clearTimeout(timer);
    resolve(this.take(capacity));
  }

  take(capacity) {
    if (this.closed) return null;
    const out = [];
    let size = 0;
    while (this.input.length && size < capacity) {
      const head = this.input[0];
      const n = Math.min(head.length, capacity - size);
      out.push(head.subarray(0, n));
      size += n;
      if (n === head.length) this.input.shift(); else this.input[0] = head.subarray(n);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const piece of out) { bytes.set(piece, at); at += piece.length; }
    return bytes;
  }

  // Waits for data or the timeout (-1: none): the bytes, empty on timeout,
  // null once the page has closed the input.
  read(capacity, timeoutMs) {
    if (this.closed) return Promise.resolve(null);
    if (this.input.length) return Promise.resolve(this.take(capacity));
    return new Promise(resolve => {
      const timer = timeoutMs >= 0 ? setTimeout(() => {
        this.reader = null;
        resolve(new Uint8Array(0));
      }, timeoutMs) : null;
      this.reader = { resolve, timer, capacity };
    });
  }

  // The bytes waiting in the terminal, -1 once this run is closed (its
  // output has gone), -2 once for a Ctrl+Break pressed meanwhile.
  write(bytes) {
    if (this.closed) return -1;
    if (this.breakPending) {
      this.breakPending = false;
      return -2;
    }
    this.pending += bytes.length;
    this.term.write(bytes, () => {
      this.pending -= bytes.length;
      this.drainers = this.drainers.filter(d => {
        if (this.pending > d.limit) return true;
        d.resolve();
        return false;
      });
    });
    return this.pending;
  }

  drain(limit) {
    if (this.pending <= limit || this.closed || this.breakPending) return Promise.resolve();
    return new Promise(resolve => this.drainers.push({ limit, resolve }));
  }

  columns() { return this.term.cols; }
  rows() { return this.term.rows; }
  takeResized() { const r = this.resized; this.resized = false; return r; }
  separator(which) { return which === 0 ? this.separators.decimal : this.separators.group; }
  showPicture(svg, description) { showPicture(svg, description); }

  close() {
    this.closed = true;
    if (this.reader) this.answerRead();
    this.releaseDrainers();
  }

  // Ctrl+Break reaches a program that is not reading keys (a long listing)
  // at its next write.
  requestBreak() {
    this.breakPending = true;
    this.releaseDrainers();
  }

  releaseDrainers() {
    for (const d of this.drainers) d.resolve();
    this.drainers = [];
  }

  // Resolves once the terminal has shown every byte written.
  shown() {
    if (this.pending === 0) return Promise.resolve();
    return new Promise(resolve => this.drainers.push({ limit: 0, resolve }));
  }
}

const term = new Terminal({
  cols: COLUMNS,
  rows: 25,
  fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Menlo, Consolas, monospace',
  fontSize: FONT_SIZE,
  theme: { ...XTERM_PALETTE, ...scheme() },
  scrollback: 1000,
  screenReaderMode: false,
});
const protocol = new ProtocolState();
let page = null;
let ended = false;
let passKeypress = true;
let started = 0;
const hooks = { term, runs: 0, lastPicture: null, firstPromptMs: null, lastStatus: null };
window.nthroots = hooks;

function showPicture(svg, description) {
  const figure = document.getElementById('picture');
  const image = document.getElementById('picture-image');
  if (image.dataset.url) URL.revokeObjectURL(image.dataset.url);
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  image.dataset.url = url;
  image.src = url;
  image.alt = description;
  document.getElementById('picture-caption').textContent = description;
  figure.hidden = false;
  hooks.lastPicture = { svg, description };
}

function setStatus(text, isEnd) {
  const status = document.getElementById('status');
  status.textContent = text;
  status.classList.toggle('ended', isEnd);
}

// The program's keyboard protocol sequences, answered as a protocol terminal does.
function answerProtocol() {
  const reply = text => page && page.push(encoder.encode(text));
  const num = (params, i, fallback) => {
    const v = params[i];
    return typeof v === 'number' && v >= 0 ? v : fallback;
  };
  term.parser.registerCsiHandler({ prefix: '?', final: 'u' }, () => { reply(protocol.query()); return true; });
  term.parser.registerCsiHandler({ prefix: '>', final: 'u' }, p => { protocol.push(num(p, 0, 0)); return true; });
  term.parser.registerCsiHandler({ prefix: '<', final: 'u' }, p => { protocol.pop(num(p, 0, 1)); return true; });
  term.parser.registerCsiHandler({ prefix: '=', final: 'u' }, p => {
    protocol.set(num(p, 0, 0), num(p, 1, 1));
    return true;
  });
}

function describe(ev) {
  return {
    type: ev.type, code: ev.code, key: ev.key, location: ev.location, repeat: ev.repeat,
    shiftKey: ev.shiftKey, ctrlKey: ev.ctrlKey, altKey: ev.altKey, metaKey: ev.metaKey,
    altGraph: ev.getModifierState('AltGraph'), numLock: ev.getModifierState('NumLock'),
    capsLock: ev.getModifierState('CapsLock'), isComposing: ev.isComposing, keyCode: ev.keyCode,
  };
}

// Ctrl+Break: Ctrl+Pause, or Ctrl with the key right of "]" on a US keyboard.
function isBreak(e) {
  return e.ctrlKey && !e.altKey && (e.code === 'Pause' || e.code === 'Backslash');
}

// The page's copy and paste shortcuts stay the browser's.
function browserShortcut(e) {
  return e.metaKey || (e.ctrlKey && e.shiftKey && (e.code === 'KeyC' || e.code === 'KeyV'));
}

function onKey(ev) {
  if (ended) {
    if (ev.type === 'keydown' && ev.key === 'Enter') { ev.preventDefault(); start(); }
    return false;
  }
  if (!page || !protocol.reportsAllKeys()) return true;  // the terminal's own bytes
  if (ev.type === 'keypress') return passKeypress;
  const e = describe(ev);
  if (browserShortcut(e)) return false;
  if (ev.type === 'keydown' && typesText(e)) {
    passKeypress = true;
    return true;  // typed text comes as the terminal's data
  }
  passKeypress = false;
  const report = keyReport(e);
  if (report) page.push(encoder.encode(report));
  if (ev.type === 'keydown' && isBreak(e)) page.requestBreak();
  ev.preventDefault();
  return false;
}

function cellSize() {
  const cell = term._core && term._core._renderService && term._core._renderService.dimensions.css.cell;
  if (cell && cell.width > 0 && cell.height > 0) return cell;
  return { width: term.options.fontSize * 0.6, height: term.options.fontSize * 1.2 };
}

// 80 columns at the largest font size that fits the width (up to the
// usual one), and as many rows as fit the height.
function fit() {
  const area = document.getElementById('terminal-area');
  const main = document.querySelector('main');
  // The main area's padding, and a pixel each side of the terminal.
  const style = getComputedStyle(main);
  const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  const width = Math.max(200, main.clientWidth - padding - 2);
  let cell = cellSize();
  const wanted = cell.width * COLUMNS;
  if (wanted > width || term.options.fontSize < FONT_SIZE) {
    const size = Math.max(MIN_FONT_SIZE,
      Math.min(FONT_SIZE, Math.floor(term.options.fontSize * width / wanted)));
    if (size !== term.options.fontSize) {
      term.options.fontSize = size;
      cell = cellSize();
    }
  }
  const used = document.querySelector('header').offsetHeight + document.querySelector('footer').offsetHeight +
    document.getElementById('status').offsetHeight + 24;
  const rows = Math.max(MIN_ROWS, Math.floor((window.innerHeight - used) / cell.height));
  // Narrower than 80 columns at the smallest font: the terminal scrolls
  // sideways on its own, the page does not.
  area.style.width = Math.min(width + 2, Math.ceil(cell.width * COLUMNS + 2)) + 'px';
  if (rows !== term.rows || term.cols !== COLUMNS) {
    term.resize(COLUMNS, rows);
    if (page) page.resized = true;
  }
}

function exitLine(status, errors) {
  const why = EXIT_TEXTS[status] || 'it ended';
  let text = `nthroots has ended: ${why} (status ${status}).`;
  if (errors.length) text += ' ' + errors.join(' ');
  return text + ' Press Enter or "Start again" to start it again.';
}

async function compiledProgram() {
  const url = new URL('nthroots_page.wasm', import.meta.url);
  try {
    return await WebAssembly.compileStreaming(fetch(url));
  } catch (e) {
    // A host that does not serve .wasm as application/wasm.
    const bytes = await (await fetch(url)).arrayBuffer();
    return WebAssembly.compile(bytes);
  }
}
const program = compiledProgram();

let running = null;  // the program's run, until it has ended

async function start() {
  const run = ++started;
  const previous = page;
  if (previous) previous.close();
  // A program still running ends at its next read or write; what it wrote
  // before is shown first, so nothing of it lands in the new run.
  if (running) await running;
  if (previous) await previous.shown();
  if (run !== started) return;  // started again meanwhile
  ended = false;
  protocol.reset();
  term.reset();
  const choice = document.getElementById('separator').value;
  page = new PageIo(term, separatorTexts(choice, navigator.language));
  const current = page;
  const errors = [];
  setStatus('The program is running.', false);
  watchFirstPrompt();
  let status;
  let done;
  running = new Promise(resolve => { done = resolve; });
  try {
    const module = await createNthroots({
      nthrootsPage: current,
      noInitialRun: true,
      print: line => errors.push(line),
      printErr: line => errors.push(line),
      instantiateWasm(imports, done) {
        program.then(m => WebAssembly.instantiate(m, imports)).then(instance => done(instance));
        return {};
      },
    });
    status = await module.ccall('main', 'number', [], [], { async: true });
  } catch (e) {
    status = e && typeof e.status === 'number' ? e.status : 1;
    if (!(e && typeof e.status === 'number')) errors.push(String(e && e.message ? e.message : e));
  }
  done();
  running = null;
  if (run !== started) return;  // started again meanwhile
  current.close();
  ended = true;
  hooks.runs += 1;
  hooks.lastStatus = status;
  setStatus(exitLine(status, errors), true);
}

let promptWatch = null;

// The time from the page's navigation to the first question on the screen.
function watchFirstPrompt() {
  hooks.firstPromptMs = null;
  if (promptWatch) promptWatch.dispose();
  const watch = promptWatch = term.onWriteParsed(() => {
    const line = term.buffer.active.getLine(term.buffer.active.cursorY + term.buffer.active.baseY);
    if (line && line.translateToString(true).trimEnd().endsWith('?')) {
      hooks.firstPromptMs = performance.now();
      watch.dispose();
      promptWatch = null;
    }
  });
}

function main() {
  const separator = document.getElementById('separator');
  const reader = document.getElementById('reader');
  const params = new URLSearchParams(location.search);
  const stored = localStorage.getItem('nthroots.separator');
  if (params.has('separator')) separator.value = params.get('separator');
  else if (stored) separator.value = stored;
  const autoText = separatorTexts('auto', navigator.language).decimal;
  separator.options[0].textContent = `from the language (${autoText})`;
  reader.checked = params.get('reader') === '1' || localStorage.getItem('nthroots.reader') === '1';
  term.options.screenReaderMode = reader.checked;

  term.open(document.getElementById('terminal'));
  answerProtocol();
  term.attachCustomKeyEventHandler(onKey);
  term.onData(data => { if (page && !ended) page.push(encoder.encode(data)); });
  fit();
  window.addEventListener('resize', fit);
  darkQuery.addEventListener('change', () => { term.options.theme = { ...XTERM_PALETTE, ...scheme() }; });

  separator.addEventListener('change', () => {
    localStorage.setItem('nthroots.separator', separator.value);
    start();  // the separators are read once, at the start, as from a locale
  });
  reader.addEventListener('change', () => {
    localStorage.setItem('nthroots.reader', reader.checked ? '1' : '0');
    term.options.screenReaderMode = reader.checked;
    term.focus();
  });
  document.getElementById('restart').addEventListener('click', () => { start(); term.focus(); });
  term.focus();
  start();
}

main();
