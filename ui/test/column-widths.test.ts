import { describe, expect, it } from 'vitest';
import type { ColumnEntry } from '../src/lib/column-list';
import { MAX_AUTO_WIDTH, measuredWidths } from '../src/lib/column-widths';
import { BUTTONS_ROOM } from '../src/lib/header-buttons';

// Every character 10 px, plus 20 px of padding; headers the same.
const measure = {
  headerWidth: (text: string) => text.length * 10 + 20,
  cellWidth: (text: string) => (text === '' ? 0 : text.length * 10 + 20),
};

const entry = (origin: string, width: number, change: Partial<ColumnEntry> = {}): ColumnEntry => ({
  origin,
  name: origin.toUpperCase(),
  index: 0,
  enable: true,
  width,
  filters: [],
  ...change,
});

const page = (...rows: string[][]) => ({
  columns: ['a', 'b'],
  rows: rows.map((cells) => ({ cells })),
});

describe('column widths measured from a page', () => {
  it('sizes every column to its widest value on the first page, within bounds', () => {
    const widths = measuredWidths(
      [entry('a', 150), entry('b', 150)],
      page(['x'.repeat(8), 'y'], ['x'.repeat(100), '']),
      measure,
      true,
    );
    // a: 100 characters → capped; b: only its header and the room of its buttons.
    expect(Object.fromEntries(widths)).toEqual({ a: MAX_AUTO_WIDTH, b: 30 + BUTTONS_ROOM });
  });

  it.each([
    ['grows a column whose values got wider', entry('a', 100), 'x'.repeat(20), { a: 220 }],
    ['never narrows a column on a later page', entry('a', 250), 'x', {}],
    ['leaves a column the user sized alone', entry('a', 60, { resized: true }), 'x'.repeat(20), {}],
    ['leaves hidden columns alone', entry('a', 60, { enable: false }), 'x'.repeat(20), {}],
  ])('%s', (_name, column, value, expected) => {
    const widths = measuredWidths([column], page([value, '']), measure, false);
    expect(Object.fromEntries(widths)).toEqual(expected);
  });
});
