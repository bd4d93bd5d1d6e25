import { describe, expect, it } from 'vitest';
import { isPlainName, sqlName } from '../src/lib/sql-name';

describe('sqlName', () => {
  it.each([
    // Plain names stand as they are, whatever their letter case.
    ['T6ahfXUtz', 'T6ahfXUtz'],
    ['col_1', 'col_1'],
    ['_private', '_private'],
    // Keywords, in any letter case, are quoted.
    ['order', '"order"'],
    ['SELECT', '"SELECT"'],
    ['Group', '"Group"'],
    ['current_date', '"current_date"'],
    // Anything but ASCII word characters, or a leading digit, is quoted.
    ['1st', '"1st"'],
    ['売上', '"売上"'],
    ['my table', '"my table"'],
    ['a-b', '"a-b"'],
    ['a.b', '"a.b"'],
    ['', '""'],
    // Inner double quotes are doubled.
    ['say "hi"', '"say ""hi"""'],
    ['"', '""""'],
  ])('%j → %s', (name, written) => {
    expect(sqlName(name)).toBe(written);
    expect(isPlainName(name)).toBe(written === name);
  });
});
