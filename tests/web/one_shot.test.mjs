// The wasm build under Node against the native build: random one-shot
// listings and a long pipe dialogue, byte for byte.

import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import os from 'node:os';
import { inParallel, requireBuilds, runNative, runWasm } from './support.mjs';

before(requireBuilds);

const width = Math.min(8, Math.max(2, os.availableParallelism ? os.availableParallelism() : os.cpus().length));

// A fixed-seed generator (xorshift32), so every run checks the same cases.
function generator(seed) {
  let s = seed >>> 0;
  const next = () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
  const int = (lo, hi) => lo + Math.floor(next() * (hi - lo + 1));
  const pick = list => list[int(0, list.length - 1)];
  const digits = n => Array.from({ length: n }, () => String(int(0, 9))).join('');
  // An operand as a user types it: signs, separators, long and tiny values.
  const operand = () => {
    const sign = next() < 0.4 ? '-' : '';
    switch (int(0, 7)) {
      case 0: return sign + digits(int(1, 3));
      case 1: return sign + digits(int(1, 3)) + '.' + digits(int(1, 6));
      case 2: return sign + digits(int(10, 40));
      case 3: return sign + '0.' + '0'.repeat(int(3, 30)) + digits(int(1, 5));
      case 4: return sign + '.' + digits(int(1, 4));
      case 5: return sign + digits(int(1, 2)) + '.';
      case 6: return '0';
      default: return sign + digits(int(1, 17)) + '.' + digits(int(1, 17));
    }
  };
  return { next, int, pick, operand };
}

function oneShotCases(count) {
  const g = generator(0x6e7468);
  const cases = [];
  for (let i = 0; i < count; ++i) {
    const args = ['-e', g.pick(['cartesian', 'polar', 'exponential']),
                  '-r', g.pick(['standard', 'cartesian', 'polar', 'exponential']),
                  '-d', String(g.int(0, 7))];
    if (g.next() < 0.15) args.push('--csv');
    const r = g.next();
    const n = r < 0.6 ? g.int(2, 40) : r < 0.95 ? g.int(41, 2000) : g.int(2001, 10000);
    args.push(String(n), g.operand(), g.operand());
    cases.push(args);
  }
  return cases;
}

test('400 random one-shot listings are byte-identical to the native ones', async () => {
  const cases = oneShotCases(400);
  const results = await inParallel(cases.map(args => async () => {
    const [native, wasm] = await Promise.all([runNative(args), runWasm(args)]);
    return { args, native, wasm };
  }), width);
  let lines = 0;
  for (const { args, native, wasm } of results) {
    const label = args.join(' ');
    assert.equal(native.status, 0, `${label}: ${native.stderr}`);
    assert.equal(wasm.status, native.status, label);
    assert.ok(wasm.stdout.equals(native.stdout), `${label}: the listings differ`);
    assert.ok(wasm.stderr.equals(native.stderr), label);
    lines += native.stdout.toString().split('\n').length;
  }
  assert.ok(lines > 50000, `only ${lines} lines listed`);
});

test('usage errors and the German separator give the native answers', async () => {
  const cases = [
    { args: ['1', '8', '0'] },
    { args: ['3', '1e5', '0'] },
    { args: ['--digits=9', '3', '8', '0'] },
    { args: ['--bogus'] },
    { args: ['--help'] },
    { args: ['2', '-2,25', '0,5'], env: { LANG: 'de_DE.UTF-8' } },
  ];
  for (const { args, env } of cases) {
    const [native, wasm] = await Promise.all([runNative(args, { env }), runWasm(args, { env })]);
    const label = args.join(' ');
    assert.equal(wasm.status, native.status, label);
    assert.ok(wasm.stdout.equals(native.stdout), `${label}: ${wasm.stdout} vs ${native.stdout}`);
    assert.ok(wasm.stderr.equals(native.stderr), `${label}: ${wasm.stderr} vs ${native.stderr}`);
  }
});

test('a long pipe dialogue gives the native bytes', async () => {
  const g = generator(0x706970);
  const keys = [];
  const settings = () => keys.push(String(g.int(1, 3)), String(g.int(0, 3)), String(g.int(0, 8)));
  const forms = () => keys.push(String(g.int(1, 3)), String(g.int(0, 3)));
  settings();
  for (let i = 0; i < 150; ++i) {
    // A root index (bad ones now and then), the two components, a command key.
    if (g.next() < 0.1) keys.push(g.pick(['1', '', 'x', '-4']));
    keys.push(String(g.int(2, 300)));
    if (g.next() < 0.1) keys.push('1e3', '2');
    keys.push(g.operand(), g.operand());
    const command = g.pick(['x', ' ', 's', 'c', 'R', 'f']);
    keys.push(command);
    if ('sSrR'.includes(command)) settings();
    else if ('cCfF'.includes(command)) forms();
  }
  const input = keys.map(k => (k.length === 1 && /[xsScCRf ]/.test(k) ? k : k + '\n')).join('');
  const env = { LANG: 'C.UTF-8' };
  const [native, wasm] = await Promise.all([runNative([], { input, env }), runWasm([], { input, env })]);
  assert.equal(wasm.status, native.status);
  assert.ok(native.stdout.length > 100000);
  assert.ok(wasm.stdout.equals(native.stdout), 'the dialogues differ');
  assert.ok(wasm.stderr.equals(native.stderr));
});
