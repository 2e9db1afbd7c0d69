// The page in headless Chromium: the dialogue's screens against the native
// program's in tmux for the same keys, every display form, keys through the
// page's key events, a long listing, the end line, the picture, the
// language's separator, the light and dark scheme.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import {
  Key, PageSession, answers, launchBrowser, nativeScreen, requireBuilds, runNative, startServer,
} from './support.mjs';

let server;
let browser;

before(async () => {
  requireBuilds();
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const open = options => PageSession.open(browser, server.url, options);

// The page and the native program in a terminal of the page's size, after
// the same keys: every row and the cursor.
async function sameScreen(keys, { wait, options, env, screenshot } = {}) {
  const session = await open(options);
  try {
    await session.send(keys);
    const shown = await session.settle(wait);
    const native = await nativeScreen(keys, { rows: shown.rows.length, text: wait, env });
    assert.deepEqual(shown, native);
    assert.deepEqual(session.errors, []);
    if (screenshot) await session.screenshot(screenshot);
    return shown;
  } finally {
    await session.close();
  }
}

test('the first screen is the native one, cell by cell', async () => {
  const shown = await sameScreen([...answers('1', '0', '3', '3', '8'), '0'],
                                 { wait: 'Imaginary part (b) ? 0', screenshot: 'light-first-screen.png' });
  assert.equal(shown.rows[0], 'Determination of all nth roots of a complex number.');
});

test('bad answers are asked again as natively', async () => {
  // A form out of range, a root index below 2 and one with a letter, components that fail the check.
  await sameScreen([...answers('4', '01', '1', '0', '9', '1', '2x', '3', '1e5', '2', '-', '.'), '7'],
                   { wait: 'Real part (a)      ? 7' });
});

test('line editing keys edit the answer as natively', async () => {
  const keys = [...answers('', '', ''), '27', Key.Left, '3', Key.Home, '1', Key.End, Key.Backspace, '9',
                Key.Home, Key.Delete, Key.Enter, ...answers('1', '0')];
  const shown = await sameScreen(keys, { wait: 'ESC to terminate' });
  assert.ok(shown.rows.some(r => r.startsWith('Calculation of ')), shown.rows.join('\n'));
});

test('a phone-sized window keeps 80 columns in a smaller font', async () => {
  const session = await open({ viewport: { width: 400, height: 780 } });
  try {
    const cols = await session.page.evaluate(() => window.nthroots.term.cols);
    assert.equal(cols, 80);
    await session.send(answers('1', '0', '3', '5', '1', '1'));
    await session.settle('ESC to terminate');
    // The terminal fits the window's width: no sideways scrolling.
    const widths = await session.page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `page ${widths[0]} px wide in a ${widths[1]} px window`);
    await session.screenshot('phone-listing.png');
  } finally {
    await session.close();
  }
});

test('a resize reaches the program', async () => {
  const session = await open();
  try {
    await session.page.setViewportSize({ width: 1400, height: 520 });
    await session.page.waitForFunction(() => window.nthroots.term.rows < 25);
    const keys = answers('1', '0', '3', '30', '1', '1');
    await session.send(keys);
    const shown = await session.settle('ESC to terminate');
    const native = await nativeScreen(keys, { rows: shown.rows.length, text: 'ESC to terminate' });
    assert.deepEqual(shown, native);
  } finally {
    await session.close();
  }
});

test('every display form lists the roots as the native command does', async () => {
  const session = await open();
  try {
    const forms = ['standard', 'Cartesian', 'polar', 'exponential'];
    for (let form = 0; form < forms.length; ++form) {
      if (form > 0) await session.send(['s']);  // all settings again
      await session.send(answers('2', String(form), '4', '5', '2', '0,5'.replace(',', '.')));
      const shown = await session.settle('ESC to terminate');
      const native = await runNative(['-e', 'polar', '-r', forms[form], '-d', '4', '5', '2', '0.5']);
      const lines = native.stdout.toString().trimEnd().split('\n');
      const start = shown.rows.findIndex(r => r.startsWith('Calculation of'));
      assert.deepEqual(shown.rows.slice(start, start + lines.length), lines, forms[form]);
    }
  } finally {
    await session.close();
  }
});

test('Alt held with keypad digits composes a character', async () => {
  const session = await open();
  try {
    await session.send(answers('1', '0', '3'));
    const { keyboard } = session.page;
    // Alt, keypad 5 and 3, Alt released: character 53, "5".
    await keyboard.down('Alt');
    await keyboard.press('Numpad5');
    await keyboard.press('Numpad3');
    await keyboard.up('Alt');
    const shown = await session.settle('? 5');
    assert.ok(shown.rows.includes('Root (2 = square root, 3 = cubic root ...) ? 5'), shown.rows.join('\n'));
    await session.send([Key.Enter, ...answers('1', '0')]);
    await session.settle('ESC to terminate');
    // Alt + 2 7 is ESC: at the last prompt it ends the program.
    await keyboard.down('Alt');
    await keyboard.press('Numpad2');
    await keyboard.press('Numpad7');
    await keyboard.up('Alt');
    await session.page.waitForFunction(() => window.nthroots.lastStatus !== null);
    assert.equal(await session.hooks('lastStatus'), 0);
  } finally {
    await session.close();
  }
});

test('100,000 roots reach the last prompt with the native last root', async () => {
  const session = await open();
  try {
    await session.send(answers('1', '0', '3', '100000', '1', '0'));
    const shown = await session.settle('ESC to terminate', 120000);
    const native = await runNative(['100000', '1', '0']);
    const lastRoot = native.stdout.toString().trimEnd().split('\n').pop();
    assert.ok(shown.rows.includes(lastRoot), `${lastRoot} not in\n${shown.rows.join('\n')}`);
    // The picture draws a sample of the roots, and its text says so.
    await session.page.waitForFunction(() => window.nthroots.lastPicture !== null);
    const picture = await session.hooks('lastPicture');
    assert.match(picture.description, /^Calculation of 100000th roots of Z =  1: .*, 720 of them marked\.$/);
    const dir = await mkdtemp(path.join(os.tmpdir(), 'nthroots-web-'));
    try {
      await runNative(['--svg=' + path.join(dir, 'roots.svg'), '100000', '1', '0']);
      assert.equal(picture.svg, await readFile(path.join(dir, 'roots.svg'), 'utf8'));
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  } finally {
    await session.close();
  }
});

test('ESC ends the program with a line that says so, and Enter starts it again', async () => {
  const session = await open();
  try {
    await session.send([...answers('1', '0', '3', '3', '8', '0'), Key.Escape]);
    await session.page.waitForFunction(() => window.nthroots.lastStatus !== null);
    assert.equal(await session.hooks('lastStatus'), 0);
    assert.match(await session.status(), /ended normally \(status 0\)/);
    // The last screen stays (the terminal may still be drawing what came
    // just before the end).
    assert.ok((await session.settle('Root 1:  2')).rows.includes('Root 1:  2'));
    await session.send([Key.Enter]);
    await session.settle('1 = Cartesian, 2 = polar, 3 = exponential ?');
    assert.match(await session.status(), /is running/);
  } finally {
    await session.close();
  }
});

test('a lone ESC byte in the terminal\'s data is Esc after the 50 ms wait', async () => {
  const session = await open();
  try {
    await session.send(answers('1', '0', '3', '3', '8', '0'));
    await session.settle('ESC to terminate');
    // As a paste or a legacy terminal would send it: the byte alone, no key event.
    await session.page.evaluate(() => window.nthroots.term.input('\x1b'));
    await session.page.waitForFunction(() => window.nthroots.lastStatus !== null);
    assert.equal(await session.hooks('lastStatus'), 0);
  } finally {
    await session.close();
  }
});

test('Ctrl+Break ends the program with status 131', async () => {
  for (const chord of ['Control+Backslash', 'Control+Pause']) {
    const session = await open();
    try {
      await session.send(answers('1', '0'));
      await session.page.keyboard.press(chord);
      await session.page.waitForFunction(() => window.nthroots.lastStatus !== null);
      assert.equal(await session.hooks('lastStatus'), 131, chord);
      assert.match(await session.status(), /Ctrl\+Break ended it \(status 131\)/);
    } finally {
      await session.close();
    }
  }
});

test('Ctrl+Break stops the longest listing at once', async () => {
  const session = await open();
  try {
    await session.send(answers('1', '0', '3', '2147483647', '1', '0'));
    await session.settle('Root ', 10000).catch(() => {});
    await session.page.keyboard.press('Control+Pause');
    await session.page.waitForFunction(() => window.nthroots.lastStatus !== null, null, { timeout: 20000 });
    assert.equal(await session.hooks('lastStatus'), 131);
    assert.match(await session.status(), /status 131/);
  } finally {
    await session.close();
  }
});

test('"Start again" during a listing begins a clean run', async () => {
  const session = await open();
  try {
    await session.send(answers('1', '0', '3', '2147483647', '1', '0'));
    await session.page.waitForFunction(() => window.nthroots.term.buffer.active.baseY > 500);
    await session.page.click('#restart');
    const shown = await session.settle('1 = Cartesian, 2 = polar, 3 = exponential ?', 20000);
    assert.equal(shown.rows[0], 'Determination of all nth roots of a complex number.');
    assert.ok(!shown.rows.some(r => r.startsWith('Root ')), shown.rows.join('\n'));
    // The new run takes keys as the first did.
    await session.send(answers('1', '0', '3', '3', '8', '0'));
    assert.ok((await session.settle('ESC to terminate')).rows.includes('Root 1:  2'));
  } finally {
    await session.close();
  }
});

test('the picture beside the listing is the --svg picture, with a mark per root', async () => {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'nthroots-web-'));
  const session = await open({ colorScheme: 'dark' });
  try {
    await session.send(answers('1', '0', '3', '7', '1', '1'));
    await session.settle('ESC to terminate');
    await session.page.waitForFunction(() => window.nthroots.lastPicture !== null);
    const picture = await session.hooks('lastPicture');
    const file = path.join(dir, 'roots.svg');
    await runNative(['--svg=' + file, '7', '1', '1']);
    assert.equal(picture.svg, await readFile(file, 'utf8'));
    // One numbered mark per root, and the picture drawn in the page.
    for (let k = 1; k <= 7; ++k) assert.match(picture.svg, new RegExp(`>${k}</text>`));
    assert.ok((picture.svg.match(/<circle/g) || []).length >= 7);
    const image = await session.page.evaluate(() => {
      const img = document.getElementById('picture-image');
      return { width: img.naturalWidth, alt: img.alt, hidden: document.getElementById('picture').hidden };
    });
    assert.ok(image.width > 0 && !image.hidden);
    assert.match(image.alt, /^Calculation of 7th roots of Z =  1 \+ i: .*each marked/);
    await session.screenshot('dark-picture.png');
  } finally {
    await session.close();
    await rm(dir, { recursive: true, force: true });
  }
});

test('the screen reader mode gives the rows to assistive technology', async () => {
  const session = await open({ query: '?reader=1' });
  try {
    const tree = () => session.page.evaluate(() => {
      const t = document.querySelector('.xterm-accessibility-tree');
      return t ? t.textContent : null;
    });
    await session.page.waitForFunction(() => {
      const t = document.querySelector('.xterm-accessibility-tree');
      return t && t.textContent.includes('Complex number form:');
    });
    assert.match(await tree(), /Determination of all nth roots of a complex number\./);
    // Off again by the page's own switch.
    await session.page.uncheck('#reader');
    assert.equal(await tree(), null);
  } finally {
    await session.close();
  }
});

test('the page asks for its own files only', async () => {
  const before = server.requests.length;
  const session = await open();
  try {
    const outside = [];
    // The picture is handed over as a blob of the page's own.
    const own = u => u.startsWith(server.url) || u.startsWith('blob:' + server.url);
    session.page.on('request', r => { if (!own(r.url())) outside.push(r.url()); });
    await session.send(answers('1', '0', '3', '5', '1', '1'));
    await session.settle('ESC to terminate');
    assert.deepEqual(outside, []);
    const asked = new Set(server.requests.slice(before));
    for (const f of asked) assert.match(f, /^\/(index\.html|nthroots\.(js|css)|keys\.js|nthroots_page\.(js|wasm)|xterm\/.*)?$/);
    await session.screenshot('light-listing.png');
  } finally {
    await session.close();
  }
});

test('a German page reads and shows the decimal comma', async () => {
  const keys = answers('1', '0', '3', '2', '-2,25', '0,5');
  const shown = await sameScreen(keys, { wait: 'ESC to terminate', options: { locale: 'de-DE' },
                                         env: { LANG: 'de_DE.UTF-8' } });
  const native = await runNative(['2', '-2,25', '0,5'], { env: { LANG: 'de_DE.UTF-8' } });
  assert.equal(native.status, 0, native.stderr.toString());
  for (const line of native.stdout.toString().trimEnd().split('\n')) assert.ok(shown.rows.includes(line), line);
});

// WCAG 2's contrast ratio of two #rrggbb colours.
function contrast(a, b) {
  const luminance = hex => {
    const [r, g, bl] = [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16) / 255)
      .map(c => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('the title stays readable on the light and on the dark scheme', async () => {
  for (const colorScheme of ['light', 'dark']) {
    const session = await open({ colorScheme });
    try {
      // The title's first cell as drawn, and the terminal's background.
      const { fg, background } = await session.page.evaluate(() => {
        const t = window.nthroots.term;
        const cell = t.buffer.active.getLine(t.buffer.active.viewportY).getCell(0);
        const theme = t.options.theme;
        const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
        const palette = [...names, ...names.map(n => 'bright' + n[0].toUpperCase() + n.slice(1))].map(n => theme[n]);
        const hex = v => '#' + v.toString(16).padStart(6, '0');
        let colour = null;
        if (cell.isFgRGB()) colour = hex(cell.getFgColor());
        else if (cell.isFgPalette() && cell.getFgColor() < 16) colour = palette[cell.getFgColor()];
        return { fg: colour, background: theme.background };
      });
      assert.ok(fg, `${colorScheme}: the title has a colour of its own`);
      assert.ok(contrast(fg, background) >= 4.5, `${colorScheme}: ${fg} on ${background}`);
      if (colorScheme === 'light') await session.screenshot('light-title.png');
    } finally {
      await session.close();
    }
  }
});

test('the separator can be chosen', async () => {
  const session = await open({ locale: 'de-DE', colorScheme: 'dark' });
  try {
    await session.page.selectOption('#separator', '.');
    await session.page.waitForFunction(() => window.nthroots.firstPromptMs !== null);
    await session.send(answers('1', '0', '3', '2', '-2.25', '0'));
    const shown = await session.settle('ESC to terminate');
    assert.ok(shown.rows.includes('Calculation of 2th roots of Z = -2.25'), shown.rows.join('\n'));
    await session.screenshot('dark-listing.png');
  } finally {
    await session.close();
  }
});
