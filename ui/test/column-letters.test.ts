import { describe, expect, it } from 'vitest';
import { columnLetter } from '../src/lib/column-letters';

describe('columnLetter', () => {
  it.each([
    [0, 'A'],
    [1, 'B'],
    [25, 'Z'],
    // After Z the names grow a letter; there is no "zero" letter, so 26 is AA, not BA.
    [26, 'AA'],
    [27, 'AB'],
    [51, 'AZ'],
    [52, 'BA'],
    [701, 'ZZ'],
    [702, 'AAA'],
    [18277, 'ZZZ'],
    [18278, 'AAAA'],
  ])('%i → %s', (position, letter) => {
    expect(columnLetter(position)).toBe(letter);
  });

  it('gives no name to a negative position', () => {
    expect(columnLetter(-1)).toBe('');
  });
});
