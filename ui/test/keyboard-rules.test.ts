import { describe, expect, it } from 'vitest';
import { isComposingKey, isQuickSaveKey, isReservedKey } from '../src/lib/keyboard-rules';

describe('isReservedKey', () => {
  it.each([
    ['s', true, true],
    ['S', true, true],
    ['f', true, true],
    ['r', true, true],
    ['Escape', false, true],
    ['F1', false, true],
    ['F5', true, true],
    ['F12', false, true],
    ['s', false, false],
    ['c', true, false],
    ['v', true, false],
    ['a', true, false],
    ['F13', false, false],
    ['F', false, false],
    ['Enter', false, false],
  ])('%s with Control=%s → %s', (key, ctrlKey, reserved) => {
    expect(isReservedKey({ key, ctrlKey })).toBe(reserved);
  });
});

describe('isQuickSaveKey', () => {
  it.each([
    ['s', true, true],
    ['S', true, true],
    ['s', false, false],
    ['f', true, false],
  ])('%s with Control=%s → %s', (key, ctrlKey, expected) => {
    expect(isQuickSaveKey({ key, ctrlKey })).toBe(expected);
  });
});

describe('isComposingKey', () => {
  it.each([
    // A key the input method takes, marked as such.
    ['a', 65, true, true],
    // WebKit's Enter confirming a conversion: keyCode 229 without the mark.
    ['Enter', 229, false, true],
    ['Process', 0, false, true],
    // Keys of their own once the composition ended.
    ['Enter', 13, false, false],
    ['a', 65, false, false],
  ])('%s (keyCode %i, isComposing %s) → %s', (key, keyCode, isComposing, composing) => {
    expect(isComposingKey({ key, keyCode, isComposing })).toBe(composing);
  });
});
