// The page's key events as keyboard protocol reports (web/keys.js): what
// the program's decoder reads, key by key.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ProtocolState, keyReport, typesText } from '../../web/keys.js';

const CSI = '\x1b[';

// A keydown as the DOM reports it, with what a case changes.
const down = (code, key, more = {}) => ({
  type: 'keydown', code, key, location: 0, repeat: false, shiftKey: false, ctrlKey: false, altKey: false,
  metaKey: false, altGraph: false, numLock: false, capsLock: false, isComposing: false, keyCode: 0, ...more,
});
const up = (code, key, more = {}) => ({ ...down(code, key, more), type: 'keyup' });

test('key events become the reports the decoder reads', () => {
  const cases = [
    // Typed text is left to the terminal's data; its release is reported.
    [down('KeyA', 'a'), null],
    [down('KeyA', 'A', { shiftKey: true }), null],
    [up('KeyA', 'a'), CSI + '97;1:3u'],
    [down('Digit7', '/', { shiftKey: true, keyCode: 229, isComposing: true }), null],
    [down('BracketLeft', 'Dead'), null],
    // AltGr types the layout's character: text too.
    [down('KeyQ', '@', { ctrlKey: true, altKey: true, altGraph: true }), null],
    // Ctrl and Alt with a key: the US place is the base the program reads.
    [down('KeyA', 'a', { ctrlKey: true }), CSI + '97;5u'],
    [down('KeyX', 'x', { altKey: true }), CSI + '120;3u'],
    [down('KeyY', 'z', { ctrlKey: true }), CSI + '122::121;5u'],
    [down('Backslash', '\\', { ctrlKey: true }), CSI + '92;5u'],
    [down('Pause', 'Pause', { ctrlKey: true }), CSI + '57362;5u'],
    // Named keys.
    [down('Escape', 'Escape'), CSI + '27u'],
    [down('Enter', 'Enter', { ctrlKey: true }), CSI + '13;5u'],
    [down('Tab', 'Tab', { shiftKey: true }), CSI + '9;2u'],
    [down('Backspace', 'Backspace'), CSI + '127u'],
    [down('ArrowUp', 'ArrowUp'), CSI + 'A'],
    [up('ArrowUp', 'ArrowUp'), CSI + '1;1:3A'],
    [down('ArrowDown', 'ArrowDown', { repeat: true }), CSI + '1;1:2B'],
    [down('ArrowLeft', 'ArrowLeft', { ctrlKey: true }), CSI + '1;5D'],
    [down('Home', 'Home'), CSI + 'H'],
    [down('Insert', 'Insert', { shiftKey: true }), CSI + '2;2~'],
    [down('F1', 'F1'), CSI + '11~'],
    [down('F9', 'F9'), CSI + '20~'],
    [down('F6', 'F6', { ctrlKey: true }), CSI + '17;5~'],
    // The keypad: Num Lock as the key shows it.
    [down('Numpad5', '5', { location: 3 }), CSI + '57404;129u'],
    [down('Numpad4', 'ArrowLeft', { location: 3, numLock: true }), CSI + '57403u'],
    [down('Numpad3', '3', { location: 3, altKey: true }), CSI + '57402;131u'],
    [down('NumpadEnter', 'Enter', { location: 3 }), CSI + '57414u'],
    [down('NumpadDivide', '/', { location: 3, ctrlKey: true }), CSI + '57410;5u'],
    // Modifier keys alone, pressed and released.
    [down('AltLeft', 'Alt', { altKey: true, location: 1 }), CSI + '57443;3u'],
    [up('AltLeft', 'Alt', { location: 1 }), CSI + '57443;1:3u'],
    [down('AltRight', 'AltGraph', { location: 2, altGraph: true }), CSI + '57453u'],
    [down('ShiftLeft', 'Shift', { shiftKey: true, location: 1 }), CSI + '57441;2u'],
    // None of the program's.
    [down('AudioVolumeUp', 'AudioVolumeUp'), null],
  ];
  for (const [event, want] of cases) {
    assert.equal(keyReport(event), want, `${event.type} ${event.code} ${event.key}`);
  }
});

test('typed text and keys of their own are told apart', () => {
  assert.equal(typesText(down('KeyE', 'é')), true);
  assert.equal(typesText(down('Space', ' ')), true);
  assert.equal(typesText(down('Numpad1', '1', { location: 3 })), false);
  assert.equal(typesText(down('KeyC', 'c', { metaKey: true })), false);
  assert.equal(typesText(down('F5', 'F5')), false);
});

test('the protocol state answers the query and follows push, pop and set', () => {
  const p = new ProtocolState();
  assert.equal(p.query(), CSI + '?0u');
  assert.equal(p.reportsAllKeys(), false);
  p.push(15);
  assert.equal(p.query(), CSI + '?15u');
  assert.equal(p.reportsAllKeys(), true);
  p.set(8, 3);
  assert.equal(p.query(), CSI + '?7u');
  p.set(8, 2);
  assert.equal(p.reportsAllKeys(), true);
  p.pop(1);
  assert.equal(p.query(), CSI + '?0u');
  p.pop(3);  // more pops than pushes leave no flags
  assert.equal(p.reportsAllKeys(), false);
});
