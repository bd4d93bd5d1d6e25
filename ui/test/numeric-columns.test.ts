import { describe, expect, it } from 'vitest';
import { cellAlign, mostlyNumericColumns } from '../src/lib/numeric-columns';
import companionTable from '../../tests/fixtures/companion-numbers.json?raw';

describe('cellAlign', () => {
  it.each([
    ['12', 'right'],
    ['-1.50', 'right'],
    ['007', 'right'],
    ['12abc', 'left'],
    [' 12', 'left'],
    ['1e3', 'left'],
    ['+5', 'left'],
    ['.5', 'left'],
    ['1,000', 'left'],
    ['東京', 'left'],
    ['', 'left'],
    [null, 'left'],
  ] as const)('%j → %s', (text, align) => {
    expect(cellAlign(text)).toBe(align);
  });

  // The same texts the import reads as numbers, and only those, are drawn at the right.
  it.each(JSON.parse(companionTable) as { text: string; number: unknown }[])(
    'follows the import for %j',
    ({ text, number }) => {
      expect(cellAlign(text)).toBe(number === null ? 'left' : 'right');
    },
  );
});

describe('mostlyNumericColumns', () => {
  it.each([
    ['only numbers', [['1'], ['2.5'], ['-3']], [true]],
    ['empty cells are passed over', [['1'], [''], [null], ['2']], [true]],
    ['more than half', [['1'], ['2'], ['x']], [true]],
    ['exactly half is not enough', [['1'], ['x']], [false]],
    ['less than half', [['1'], ['x'], ['y']], [false]],
    ['a column of empty cells', [[''], [null]], [false]],
    ['no rows at all', [], [false]],
    ['blank text is not empty', [['1'], [' '], ['  ']], [false]],
    ['numbers by the import rule only', [['12abc'], ['1e3'], ['+5'], ['4']], [false]],
    [
      'each column on its own, short rows counting as empty',
      [
        ['1', 'a', ''],
        ['2', 'b', '3'],
        ['x', '4'],
      ],
      [true, false, true],
    ],
  ] as const)('%s', (_name, rows, expected) => {
    expect(mostlyNumericColumns(rows, expected.length)).toEqual(expected);
  });
});
