import { describe, expect, it } from 'vitest';
import { clipboardTable, parseClipboardText, pasteBlock } from '../src/lib/clipboard-text';

describe('parseClipboardText', () => {
  it.each([
    [
      'a\tb\nc\td',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ],
    [
      'a\tb\r\nc\td\r\n',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ],
    // Empty lines vanish; a line of only a tab is two empty cells and stays.
    ['a\n\n\nb\n', [['a'], ['b']]],
    ['\t\n', [['', '']]],
    // Cells keep their spaces.
    [' a \t b\n', [[' a ', ' b']]],
    // A lone CR is part of the cell.
    ['a\rb\tc\n', [['a\rb', 'c']]],
    ['a\r', [['a\r']]],
    ['single', [['single']]],
    ['', []],
    ['\n\r\n', []],
  ])('%j → %j', (text, block) => {
    expect(parseClipboardText(text)).toEqual(block);
  });
});

describe('pasteBlock', () => {
  const block = [
    ['a', 'b', 'c'],
    ['d', 'e', 'f'],
  ];

  it('writes the block from its top left cell', () => {
    expect(pasteBlock(5, 4, 1, 1, block)).toEqual({
      writes: [
        { row: 1, column: 1, value: 'a' },
        { row: 1, column: 2, value: 'b' },
        { row: 1, column: 3, value: 'c' },
        { row: 2, column: 1, value: 'd' },
        { row: 2, column: 2, value: 'e' },
        { row: 2, column: 3, value: 'f' },
      ],
      addedRows: 0,
    });
  });

  it('cuts off cells past the last column', () => {
    const { writes } = pasteBlock(5, 3, 0, 2, block);
    expect(writes).toEqual([
      { row: 0, column: 2, value: 'a' },
      { row: 1, column: 2, value: 'd' },
    ]);
  });

  it('counts rows past the last row and writes into them', () => {
    const { writes, addedRows } = pasteBlock(4, 3, 3, 0, block);
    expect(addedRows).toBe(1);
    expect(writes.filter((write) => write.row >= 4)).toEqual([
      { row: 4, column: 0, value: 'd' },
      { row: 4, column: 1, value: 'e' },
      { row: 4, column: 2, value: 'f' },
    ]);
  });

  it('fills an empty grid from its first row', () => {
    const { writes, addedRows } = pasteBlock(0, 3, 0, 0, [['x'], ['y']]);
    expect(addedRows).toBe(2);
    expect(writes).toEqual([
      { row: 0, column: 0, value: 'x' },
      { row: 1, column: 0, value: 'y' },
    ]);
  });

  it('writes ragged rows as far as each goes', () => {
    const { writes } = pasteBlock(5, 5, 0, 0, [['a', 'b', 'c'], ['d']]);
    expect(writes.map((write) => [write.row, write.column])).toEqual([
      [0, 0],
      [0, 1],
      [0, 2],
      [1, 0],
    ]);
  });

  it.each([
    [-1, 0],
    [6, 0],
    [0, -1],
    [0, 4],
  ])('pastes nothing from (%i, %i), outside a 5 × 4 grid', (row, column) => {
    expect(pasteBlock(5, 4, row, column, block)).toEqual({ writes: [], addedRows: 0 });
  });
});

describe('clipboardTable', () => {
  it('joins cells with tabs and rows with line breaks, quoting what would break them', () => {
    expect(
      clipboardTable([
        ['a', 'b c'],
        ['tab\there', 'line\nbreak'],
        ['say "hi"', ''],
      ]),
    ).toBe('a\tb c\n"tab\there"\t"line\nbreak"\n"say ""hi"""\t');
  });

  it('round-trips through the paste reading for plain cells', () => {
    const rows = [
      ['1', 'x'],
      ['2', 'y'],
    ];
    expect(parseClipboardText(clipboardTable(rows))).toEqual(rows);
  });
});
