// Measures the page (not a test): the time from navigation to the first
// question, and a 10^6-root listing from its last Enter to the last prompt,
// beside the native program in tmux of the same size for the same keys.
// Median of `runs` rounds, the two taken in turn.
//
//   node tests/web/measure.mjs [runs]   (NTHROOTS_NATIVE: the native program)

import { setTimeout as sleep } from 'node:timers/promises';
import { Key, PageSession, answers, launchBrowser, nativeExe, run, startServer } from './support.mjs';

const runs = Number(process.argv[2] || 3);
const keys = answers('1', '0', '3', '1000000', '1');
const last = ['0', Key.Enter];
const median = list => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function pageRound(browser, url) {
  const session = await PageSession.open(browser, url);
  const firstPrompt = await session.hooks('firstPromptMs');
  await session.send(keys);
  await session.send(['0']);
  const start = Date.now();
  await session.send([Key.Enter]);
  await session.page.waitForFunction(() => {
    const t = window.nthroots.term;
    const b = t.buffer.active;
    return b.getLine(b.baseY + b.cursorY).translateToString(true).startsWith('ings...');
  }, null, { timeout: 300000, polling: 20 });
  const listing = Date.now() - start;
  const rows = (await session.screen()).rows.length;
  await session.close();
  return { firstPrompt, listing, rows };
}

async function nativeRound(rows) {
  const socket = `nthroots-measure-${process.pid}`;
  const tmux = (...args) => run('tmux', ['-L', socket, '-f', '/dev/null', ...args]);
  await tmux('new-session', '-d', '-x', '80', '-y', String(rows), '-s', 'n', `env LANG=C.UTF-8 '${nativeExe}'`);
  try {
    await tmux('set-option', '-t', 'n', 'status', 'off');
    await sleep(300);
    for (const k of [...keys, '0']) {
      if (typeof k === 'string') await tmux('send-keys', '-t', 'n', '-l', '--', k);
      else await tmux('send-keys', '-t', 'n', k.tmux);
    }
    await sleep(200);
    const start = Date.now();
    await tmux('send-keys', '-t', 'n', 'Enter');
    for (;;) {
      const pane = (await tmux('capture-pane', '-p', '-t', 'n')).stdout.toString();
      if (pane.trimEnd().endsWith('ings...')) return Date.now() - start;
      await sleep(20);
    }
  } finally {
    await tmux('kill-server');
  }
}

const server = await startServer();
const browser = await launchBrowser();
const page = [];
const native = [];
let rows = 25;
for (let i = 0; i < runs; ++i) {
  const r = await pageRound(browser, server.url);
  page.push(r);
  rows = r.rows;
  native.push(await nativeRound(rows));
}
await browser.close();
await server.close();
console.log(`first question after navigation: median ${median(page.map(r => r.firstPrompt)).toFixed(0)} ms ` +
            `(${page.map(r => r.firstPrompt.toFixed(0)).join(', ')})`);
console.log(`10^6 roots, last Enter to last prompt, 80x${rows}: page median ${median(page.map(r => r.listing))} ms ` +
            `(${page.map(r => r.listing).join(', ')}), native in tmux median ${median(native)} ms (${native.join(', ')})`);
