import { describe, expect, it } from 'vitest';
import { ordinalsWithin } from '../src/lib/insert-ordinals';

describe('ordinalsWithin', () => {
  it.each<[number, number | null, number, number[]]>([
    [4, 5, 2, [4.333333333333333, 4.666666666666667]],
    [1000, 1001, 1, [1000.5]],
    [1, 2, 3, [1.25, 1.5, 1.75]],
    [3, 4, 0, []],
    // No row follows: one past the last row is the bound.
    [1000, null, 1, [1000.5]],
    [0, null, 2, [1 / 3, 2 / 3]],
    [1000, 1000.2, 1, [1000.1]],
  ])('(%s, %s, %i) → %j', (low, high, count, ordinals) => {
    expect(ordinalsWithin(low, high, count)).toEqual(ordinals);
  });

  it.each<[string, number, number]>([
    ['1,000 rows between 7 and 8', 7, 8],
    ['10,000 pasted rows between 1000 and 1001', 1000, 1001],
    ['10,000 rows between two ordinals near a million', 999_999, 1_000_000],
  ])('keeps %s strictly between their neighbours, in order', (_, low, high) => {
    const count = low === 7 ? 1000 : 10_000;
    const ordinals = ordinalsWithin(low, high, count)!;
    expect(ordinals).toHaveLength(count);
    expect(ordinals[0]).toBeGreaterThan(low);
    expect(ordinals[count - 1]).toBeLessThan(high);
    expect(ordinals.every((ordinal, i) => i === 0 || ordinal > ordinals[i - 1])).toBe(true);
  });

  it.each<[string, number, number | null, number]>([
    ['neighbours with equal ordinals', 5, 5, 1],
    ['neighbours in the wrong order', 6, 5, 1],
    ['neighbours one unit in the last place apart', 1000, 1000 + 1000 * Number.EPSILON, 1],
    ['more rows than the doubles between the neighbours', 1000, 1000 + 1e-9, 100_000],
    ['the end of a sheet whose last ordinal is too large to add one to', 2 ** 60, null, 1],
  ])('refuses %s', (_, low, high, count) => {
    expect(ordinalsWithin(low, high, count)).toBeNull();
  });

  it('halves the room between two whole ordinals near 1,000 some forty times, then refuses', () => {
    let high = 1001;
    let halvings = 0;
    for (;;) {
      const next = ordinalsWithin(1000, high, 1);
      if (!next) break;
      expect(next[0] > 1000 && next[0] < high).toBe(true);
      high = next[0];
      halvings++;
    }
    expect(halvings).toBeGreaterThan(35);
    expect(halvings).toBeLessThan(45);
  });
});
