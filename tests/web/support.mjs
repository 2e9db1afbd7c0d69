// What the browser build's tests share: the programs (native and wasm), a
// static server for the page, Chromium through playwright-core, the page's
// screen and the native program's screen in tmux for the same keys.

import { execFile, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const nativeExe = path.resolve(process.env.NTHROOTS_NATIVE || path.join(root, 'build/nthroots'));
export const webBuild = path.resolve(process.env.NTHROOTS_WEB_BUILD || path.join(root, 'build-web'));
export const wasmCli = path.join(webBuild, 'nthroots.js');
export const site = path.join(webBuild, 'site');
export const screenshots = path.join(webBuild, 'screenshots');
const chromiumPath = process.env.NTHROOTS_CHROMIUM || '/usr/bin/chromium';

/// Runs a program to its end: { status, stdout, stderr } (Buffers).
export function run(file, args, { input = '', env = {} } = {}) {
  return new Promise(resolve => {
    const child = execFile(file, args, { encoding: 'buffer', maxBuffer: 1 << 30, env: { ...process.env, ...env } },
      (error, stdout, stderr) => {
        resolve({ status: error ? (error.code ?? error.signal) : 0, stdout, stderr });
      });
    // A program that ends without reading all its input is no failure here.
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

export const runNative = (args, options) => run(nativeExe, args, options);
export const runWasm = (args, options) =>
  run(process.execPath, ['--no-experimental-fetch', wasmCli, ...args], options);

/// Runs tasks with at most `width` at a time.
export async function inParallel(tasks, width) {
  const results = new Array(tasks.length);
  let next = 0;
  await Promise.all(Array.from({ length: width }, async () => {
    while (next < tasks.length) {
      const i = next++;
      results[i] = await tasks[i]();
    }
  }));
  return results;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.map': 'application/json',
};

/// The page's folder on a plain static server (127.0.0.1, a free port);
/// every request is recorded.
export async function startServer() {
  const requests = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    requests.push(url.pathname);
    const file = path.join(site, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
    if (!file.startsWith(site + path.sep)) { res.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, requests, close: () => new Promise(resolve => server.close(resolve)) };
}

export async function launchBrowser() {
  const { chromium } = await import(path.join(root, 'web/node_modules/playwright-core/index.mjs'));
  return chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
           '--disable-sync'],
  });
}

export const PAGE_VIEWPORT = { width: 1400, height: 860 };

/// One page of the program, with the means to type and to read its screen.
export class PageSession {
  static async open(browser, url, { locale = 'en-US', colorScheme = 'light', viewport = PAGE_VIEWPORT,
                                    query = '' } = {}) {
    const context = await browser.newContext({ locale, colorScheme, viewport });
    const page = await context.newPage();
    const session = new PageSession(context, page);
    page.on('pageerror', e => session.errors.push(e.message));
    await page.goto(url + query);
    await page.waitForFunction(() => window.nthroots && window.nthroots.firstPromptMs !== null);
    return session;
  }

  constructor(context, page) { this.context = context; this.page = page; this.errors = []; }
  close() { return this.context.close(); }

  /// The rows of the terminal's window, trailing blanks cut.
  screen() {
    return this.page.evaluate(() => {
      const t = window.nthroots.term;
      const b = t.buffer.active;
      const rows = [];
      for (let i = 0; i < t.rows; ++i) rows.push(b.getLine(b.viewportY + i).translateToString(true).trimEnd());
      return { rows, cursor: [b.cursorX, b.cursorY] };
    });
  }

  /// Keys as in keys(): text typed, or named keys.
  async send(list) {
    for (const k of list) {
      if (typeof k === 'string') await this.page.keyboard.type(k);
      else await this.page.keyboard.press(k.page);
    }
  }

  /// Waits until the screen holds the text and then stops changing.
  async settle(text, timeout = 30000) {
    const start = Date.now();
    let last = null;
    for (;;) {
      const s = await this.screen();
      const flat = JSON.stringify(s);
      if ((text === undefined || s.rows.some(r => r.includes(text))) && flat === last) return s;
      if (Date.now() - start > timeout) throw new Error(`the page did not show "${text}":\n${s.rows.join('\n')}`);
      last = flat;
      await sleep(150);
    }
  }

  status() { return this.page.evaluate(() => document.getElementById('status').textContent); }
  hooks(name) { return this.page.evaluate(n => window.nthroots[n], name); }

  async screenshot(name) {
    mkdirSync(screenshots, { recursive: true });
    await this.page.screenshot({ path: path.join(screenshots, name) });
  }
}

/// Named keys for both sides: Playwright's name and tmux's.
export const Key = {
  Enter: { page: 'Enter', tmux: 'Enter' },
  Backspace: { page: 'Backspace', tmux: 'BSpace' },
  Delete: { page: 'Delete', tmux: 'DC' },
  Left: { page: 'ArrowLeft', tmux: 'Left' },
  Right: { page: 'ArrowRight', tmux: 'Right' },
  Home: { page: 'Home', tmux: 'Home' },
  End: { page: 'End', tmux: 'End' },
  Escape: { page: 'Escape', tmux: 'Escape' },
};

/// Answers typed, each followed by Enter.
export const answers = (...list) => list.flatMap(a => [a, Key.Enter]);

let tmuxCount = 0;

/// The native program's screen in tmux, columns x rows, after the keys.
export async function nativeScreen(keys, { rows, columns = 80, env = {}, text } = {}) {
  const socket = `nthroots-web-${process.pid}-${++tmuxCount}`;
  const tmux = (...args) => run('tmux', ['-L', socket, '-f', '/dev/null', ...args]);
  const command = ['env', ...Object.entries({ LANG: 'C.UTF-8', ...env }).map(([k, v]) => `${k}=${v}`), nativeExe]
    .map(a => `'${a}'`).join(' ');
  await tmux('new-session', '-d', '-x', String(columns), '-y', String(rows), '-s', 'n', command);
  try {
    await tmux('set-option', '-t', 'n', 'status', 'off');
    await tmux('set-option', '-s', 'escape-time', '0');
    // Keys only once the program asks: typed earlier, the terminal would
    // echo them before the program takes it over.
    for (const begun = Date.now(); ;) {
      const pane = (await tmux('capture-pane', '-p', '-t', 'n')).stdout.toString();
      if (pane.includes('3 = exponential ?')) break;
      if (Date.now() - begun > 30000) throw new Error('the native program did not start:\n' + pane);
      await sleep(50);
    }
    for (const k of keys) {
      if (typeof k === 'string') await tmux('send-keys', '-t', 'n', '-l', '--', k);
      else await tmux('send-keys', '-t', 'n', k.tmux);
    }
    const start = Date.now();
    let last = null;
    for (;;) {
      await sleep(150);
      const pane = (await tmux('capture-pane', '-p', '-t', 'n')).stdout.toString();
      const cursor = (await tmux('display-message', '-p', '-t', 'n', '#{cursor_x} #{cursor_y}')).stdout.toString();
      const lines = pane.split('\n');
      const shown = { rows: lines.slice(0, rows).map(r => r.trimEnd()), cursor: cursor.trim().split(' ').map(Number) };
      while (shown.rows.length < rows) shown.rows.push('');
      const flat = JSON.stringify(shown);
      if ((text === undefined || shown.rows.some(r => r.includes(text))) && flat === last) return shown;
      if (Date.now() - start > 30000) throw new Error('the native program did not settle:\n' + pane);
      last = flat;
    }
  } finally {
    await tmux('kill-server');
  }
}

export function requireBuilds() {
  for (const f of [nativeExe, wasmCli, path.join(site, 'index.html')]) {
    if (!existsSync(f)) throw new Error(`missing ${f}: run scripts/build_web.sh --tests and the native build first`);
  }
}
