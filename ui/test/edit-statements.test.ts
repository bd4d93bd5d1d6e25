import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  deleteById,
  deleteByOrdinal,
  insertEmpty,
  insertWithValues,
  unixSeconds,
  updateById,
  updateByOrdinal,
  type RowValues,
} from '../src/lib/edit-statements';

const row: RowValues = { columns: ['col_2', 'col_1'], values: ["O'Brien", '-1.50'] };
const set =
  `"col_2" = 'O''Brien', "col_1" = '-1.50', ` +
  `"col_2_real" = NULL, "col_1_real" = -1.5, "col_2_date" = NULL, "col_1_date" = NULL`;

describe('statements for a row', () => {
  it('updates by id', () => {
    expect(updateById('T1', row, 12)).toBe(`UPDATE "T1" SET ${set} WHERE id = 12;`);
  });

  it.each([
    [3.5, '3.5'],
    [-3.5, '3.5'],
  ])('updates the live row at ordinal %s', (ordinal, literal) => {
    expect(updateByOrdinal('T1', row, ordinal)).toBe(
      `UPDATE "T1" SET ${set} WHERE ordinal = ${literal} AND deleted_at IS NULL;`,
    );
  });

  it('inserts with values', () => {
    expect(insertWithValues('T1', row, 4.5)).toBe(
      `INSERT INTO "T1" (ordinal, "col_2", "col_1", "col_2_real", "col_1_real", "col_2_date", ` +
        `"col_1_date") VALUES (4.5, 'O''Brien', '-1.50', NULL, -1.5, NULL, NULL);`,
    );
  });

  it('inserts an empty row', () => {
    expect(insertEmpty('T1', 4.333333333333333)).toBe(
      'INSERT INTO "T1" (ordinal) VALUES (4.333333333333333);',
    );
  });

  it('deletes by id and by ordinal', () => {
    expect(deleteById('T1', 7, 1700000000)).toBe(
      'UPDATE "T1" SET deleted_at = 1700000000 WHERE id = 7;',
    );
    expect(deleteByOrdinal('T1', -2, 1700000000)).toBe(
      'UPDATE "T1" SET deleted_at = 1700000000 WHERE ordinal = 2 AND deleted_at IS NULL;',
    );
  });

  it('quotes a table name with a quote in it', () => {
    const table = 'my "sheet"';
    const one: RowValues = { columns: ['col_1'], values: ['x'] };
    expect(updateById(table, one, 1)).toMatch(/^UPDATE "my ""sheet""" SET /);
    expect(insertWithValues(table, one, 1)).toMatch(/^INSERT INTO "my ""sheet""" \(ordinal, /);
    expect(insertEmpty(table, 1)).toBe('INSERT INTO "my ""sheet""" (ordinal) VALUES (1);');
    expect(deleteById(table, 1, 2)).toBe('UPDATE "my ""sheet""" SET deleted_at = 2 WHERE id = 1;');
  });
});

describe('companion values', () => {
  const update = (text: string | null | undefined) =>
    updateById('T', { columns: ['c'], values: [text] }, 1);

  it.each([
    ["O'Brien", `"c" = 'O''Brien', "c_real" = NULL, "c_date" = NULL`],
    // A text that only begins with a number has none, as when it is imported.
    ['12abc', `"c" = '12abc', "c_real" = NULL, "c_date" = NULL`],
    ['abc', `"c" = 'abc', "c_real" = NULL, "c_date" = NULL`],
    ['Infinity', `"c" = 'Infinity', "c_real" = NULL, "c_date" = NULL`],
    ['1e21', `"c" = '1e21', "c_real" = NULL, "c_date" = NULL`],
    [
      '0.30000000000000004',
      `"c" = '0.30000000000000004', "c_real" = 0.30000000000000004, "c_date" = NULL`,
    ],
    // Digits beyond the double range are infinite, as the import stores them.
    ['9'.repeat(400), `"c" = '${'9'.repeat(400)}', "c_real" = 1e999, "c_date" = NULL`],
    ['-' + '9'.repeat(400), `"c" = '-${'9'.repeat(400)}', "c_real" = -1e999, "c_date" = NULL`],
    // A date is no number; it goes to the date companion only.
    ['2024-01-05 12:30:00', `"c" = '2024-01-05 12:30:00', "c_real" = NULL, "c_date" = 1704457800`],
    ['1969-12-31', `"c" = '1969-12-31', "c_real" = NULL, "c_date" = -86400`],
    ['', `"c" = '', "c_real" = NULL, "c_date" = NULL`],
    [null, `"c" = '', "c_real" = NULL, "c_date" = NULL`],
    [undefined, `"c" = '', "c_real" = NULL, "c_date" = NULL`],
  ])('%j → %s', (text, assignments) => {
    expect(update(text)).toBe(`UPDATE "T" SET ${assignments} WHERE id = 1;`);
  });

  it('writes a missing value at the end of the row as empty', () => {
    expect(insertWithValues('T', { columns: ['a', 'b'], values: ['1'] }, 1)).toBe(
      `INSERT INTO "T" (ordinal, "a", "b", "a_real", "b_real", "a_date", "b_date") ` +
        `VALUES (1, '1', '', 1, NULL, NULL, NULL);`,
    );
  });
});

describe('refused statements', () => {
  it('refuses an update with no column', () => {
    expect(() => updateById('T', { columns: [], values: [] }, 1)).toThrow(RangeError);
    expect(() => updateByOrdinal('T', { columns: [], values: [] }, 1)).toThrow(RangeError);
  });

  it.each([1.5, NaN, Infinity])('refuses the row id %s', (id) => {
    expect(() => updateById('T', row, id)).toThrow(RangeError);
    expect(() => deleteById('T', id, 1)).toThrow(RangeError);
  });

  it.each([NaN, Infinity])('refuses the ordinal %s', (ordinal) => {
    expect(() => insertEmpty('T', ordinal)).toThrow(RangeError);
    expect(() => deleteByOrdinal('T', ordinal, 1)).toThrow(RangeError);
  });
});

describe('unixSeconds', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['1970-01-01T00:00:00.999Z', 0],
    ['2024-01-05T12:30:00.500Z', 1704457800],
    ['1969-12-31T23:59:59.500Z', -1],
  ])('%s → %i', (iso, seconds) => {
    expect(unixSeconds(new Date(iso))).toBe(seconds);
  });

  it('reads the clock when no date is given', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2024-01-05T12:30:00.250Z'));
    expect(unixSeconds()).toBe(1704457800);
  });
});
