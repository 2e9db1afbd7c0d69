// The page's key events as the keyboard protocol's reports (kitty's
// "progressive enhancement", CSI code[:shifted[:base]] ; mods[:type] u),
// which the program decodes as it does a protocol terminal's. The DOM has
// no scan codes: a key's place is its `code`, read through the tables below.
// Pure: nothing here touches the page.

const CSI = '\x1b[';

// Modifier bits; the report's field is 1 + the bits.
const MOD_SHIFT = 1;
const MOD_ALT = 2;
const MOD_CTRL = 4;
const MOD_SUPER = 8;
const MOD_CAPS_LOCK = 64;
const MOD_NUM_LOCK = 128;

export const PRESS = 1;
export const REPEAT = 2;
export const RELEASE = 3;

// The keys with a number of their own in the protocol.
const FUNCTIONAL = {
  Escape: 27, Enter: 13, Tab: 9, Backspace: 127,
  CapsLock: 57358, ScrollLock: 57359, NumLock: 57360, Pause: 57362, ContextMenu: 57363,
  ShiftLeft: 57441, ControlLeft: 57442, AltLeft: 57443, MetaLeft: 57444,
  ShiftRight: 57447, ControlRight: 57448, AltRight: 57449, MetaRight: 57450,
  NumpadDecimal: 57409, NumpadDivide: 57410, NumpadMultiply: 57411, NumpadSubtract: 57412,
  NumpadAdd: 57413, NumpadEnter: 57414, NumpadEqual: 57415, NumpadComma: 57416,
};
const KEYPAD_0 = 57399;
const ISO_LEVEL3_SHIFT = 57453;  // AltGr, where the layout has one

// Keys reported in the legacy forms that the protocol keeps: CSI 1;m X and CSI n;m ~.
const LETTER_FINAL = {
  ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F',
};
const TILDE_NUMBER = {
  Insert: 2, Delete: 3, PageUp: 5, PageDown: 6,
  F1: 11, F2: 12, F3: 13, F4: 14, F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24,
};

// A key's character on a US keyboard, unshifted: its place whatever the layout.
const US_BASE = {
  Backquote: '`', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\',
  Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/', Space: ' ', IntlBackslash: '\\',
};
for (let i = 0; i < 26; ++i) US_BASE['Key' + String.fromCharCode(65 + i)] = String.fromCharCode(97 + i);
for (let i = 0; i < 10; ++i) US_BASE['Digit' + i] = String(i);

function modifiers(e) {
  let bits = 0;
  if (e.shiftKey) bits |= MOD_SHIFT;
  if (e.altKey && !e.altGraph) bits |= MOD_ALT;
  if (e.ctrlKey && !e.altGraph) bits |= MOD_CTRL;
  if (e.metaKey) bits |= MOD_SUPER;
  if (e.capsLock) bits |= MOD_CAPS_LOCK;
  if (e.numLock) bits |= MOD_NUM_LOCK;
  return bits;
}

function eventType(e) {
  if (e.type === 'keyup') return RELEASE;
  return e.repeat ? REPEAT : PRESS;
}

function tail(mods, type) {
  if (mods === 0 && type === PRESS) return '';
  return ';' + (mods + 1) + (type === PRESS ? '' : ':' + type);
}

/// True for a key press that types text the terminal's own input carries
/// (its data event): a character without Ctrl or Alt (AltGr counts as
/// neither), and every composed or IME input. Such presses are left to the
/// terminal; their releases are still reported.
export function typesText(e) {
  if (e.isComposing || e.keyCode === 229 || e.key === 'Dead' || e.key === 'Process') return true;
  if (e.location === 3) return false;  // the keypad: keys of their own
  if ([...e.key].length !== 1) return false;
  if (e.metaKey) return false;
  return e.altGraph || (!e.ctrlKey && !e.altKey);
}

/// The report for one keydown or keyup, or null for a key that has none
/// (left to the terminal, or none of the program's).
/// e: { type, code, key, location, repeat, shiftKey, ctrlKey, altKey,
///      metaKey, altGraph, numLock, capsLock, isComposing, keyCode }
export function keyReport(e) {
  const type = eventType(e);
  if (type !== RELEASE && typesText(e)) return null;
  if (e.isComposing || e.keyCode === 229) return null;
  let mods = modifiers(e);
  const code = e.code;
  if (/^Numpad[0-9]$/.test(code)) {
    // Num Lock as the key itself shows it: a digit typed, or a cursor key.
    const digit = Number(code.slice(6));
    mods &= ~MOD_NUM_LOCK;
    if (/^[0-9]$/.test(e.key)) mods |= MOD_NUM_LOCK;
    return CSI + (KEYPAD_0 + digit) + tail(mods, type) + 'u';
  }
  if (code === 'NumpadDecimal') {
    mods &= ~MOD_NUM_LOCK;
    if (e.key.length === 1) mods |= MOD_NUM_LOCK;
  }
  if (code === 'AltRight' && e.key === 'AltGraph') return CSI + ISO_LEVEL3_SHIFT + tail(mods, type) + 'u';
  if (code in FUNCTIONAL) return CSI + FUNCTIONAL[code] + tail(mods, type) + 'u';
  if (code in LETTER_FINAL) {
    const t = tail(mods, type);
    return CSI + (t ? '1' + t : '') + LETTER_FINAL[code];
  }
  if (code in TILDE_NUMBER) return CSI + TILDE_NUMBER[code] + tail(mods, type) + '~';
  if (code in US_BASE) {
    const base = US_BASE[code].codePointAt(0);
    // The layout's own key, unshifted, where it is one character; the US
    // place as the base, which the program reads.
    // With Shift the key shows its shifted character: the US place stands in.
    let own = base;
    if (!e.shiftKey && [...e.key].length === 1) {
      const lower = e.key.toLowerCase();
      if ([...lower].length === 1) own = lower.codePointAt(0);
    }
    const fields = own === base ? String(base) : own + '::' + base;
    return CSI + fields + tail(mods, type) + 'u';
  }
  return null;
}

/// What the page answers to the program's keyboard protocol sequences:
/// CSI ? u (query), CSI > flags u (push), CSI < [n] u (pop), CSI = flags ; mode u (set).
export class ProtocolState {
  constructor() { this.stack = []; this.flags = 0; }
  query() { return CSI + '?' + this.flags + 'u'; }
  push(flags) { this.stack.push(this.flags); this.flags = flags; }
  pop(count) {
    for (let i = 0; i < Math.max(1, count); ++i) this.flags = this.stack.length ? this.stack.pop() : 0;
  }
  set(flags, mode) {
    if (mode === 2) this.flags |= flags;
    else if (mode === 3) this.flags &= ~flags;
    else this.flags = flags;
  }
  /// Every key as a report (flag 8): the page's key events are encoded.
  reportsAllKeys() { return (this.flags & 8) !== 0; }
  reset() { this.stack = []; this.flags = 0; }
}
