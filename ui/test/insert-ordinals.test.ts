import { describe, expect, it } from 'vitest';
import { ordinalsAfter, ordinalsBetween } from '../src/lib/insert-ordinals';

describe('ordinalsBetween', () => {
  it.each([
    [4, 5, 2, [4.333333333333333, 4.666666666666667]],
    [1000, 1001, 1, [1000.5]],
    [1, 2, 3, [1.25, 1.5, 1.75]],
    // Signs do not matter: bounds count by their size.
    [-4, -5, 2, [4.333333333333333, 4.666666666666667]],
    [-1000, 1001, 1, [1000.5]],
    [3, 4, 0, []],
  ])('(%s, %s, %i) → %j', (upper, lower, count, ordinals) => {
    expect(ordinalsBetween(upper, lower, count)).toEqual(ordinals);
  });

  it('keeps many rows strictly between their neighbours, in order', () => {
    const ordinals = ordinalsBetween(7, 8, 1000);
    expect(ordinals).toHaveLength(1000);
    expect(ordinals[0]).toBeGreaterThan(7);
    expect(ordinals[999]).toBeLessThan(8);
    ordinals.slice(1).forEach((ordinal, i) => expect(ordinal).toBeGreaterThan(ordinals[i]));
  });
});

describe('ordinalsAfter', () => {
  it.each([
    // An empty page: positive ordinals below 1.
    [null, 2, [1 / 3, 2 / 3]],
    [3, 1, [3.5]],
    // Stays below the next whole number, where the next page's first row usually is.
    [3.5, 1, [3.75]],
    [-3.5, 1, [3.75]],
    [2500, 3, [2500.25, 2500.5, 2500.75]],
  ])('after %s, %i rows → %j', (last, count, ordinals) => {
    expect(ordinalsAfter(last, count)).toEqual(ordinals);
  });
});
