import { describe, expect, it } from 'vitest';
import type { ProfileBin } from '../src/bridge/commands';
import { filtersArgument, type ColumnEntry, type ColumnFilter } from '../src/lib/column-list';
import {
  barPercent,
  binConditions,
  binRangeText,
  dateText,
  figureText,
  narrowFilters,
  scopeText,
  valueText,
  type CompanionKind,
} from '../src/lib/column-profile';
import { headerButtonAt, headerButtons } from '../src/lib/header-buttons';

function entry(origin: string, filters: ColumnFilter[] = []): ColumnEntry {
  return { origin, name: origin, index: 0, enable: true, width: 100, filters };
}

const bin = (changes: Partial<ProfileBin>): ProfileBin => ({
  from: 0,
  to: 1,
  count: 3,
  above: null,
  below: null,
  ...changes,
});

describe('figures', () => {
  it.each<[number, string]>([
    [0, '0'],
    [1234567, '1,234,567'],
    [-42, '-42'],
    [12.3456789, '12.3457'],
    [1234.56789, '1,234.57'],
    [500000.5, '500,000.5'],
    [1234567.891, '1,234,567.89'],
    [0.5, '0.5'],
    [0.000123456, '0.000123456'],
    [0.00001234, '1.234e-5'],
    [2.5e20, '2.500e+20'],
  ])('a computed %d reads %s', (n, text) => {
    expect(figureText(n)).toBe(text);
  });

  it.each<[number, string]>([
    [1234.5678, '1,234.5678'],
    [-0.1, '-0.1'],
    [1e21, '1e+21'],
    [3, '3'],
  ])('a held value %d keeps its digits: %s', (n, text) => {
    expect(valueText(n)).toBe(text);
  });

  it.each<[number, string | null]>([
    [0, '1970-01-01'],
    [1706659200, '2024-01-31'],
    [1706659200 + 3723, '2024-01-31 01:02:03'],
    [-1, '1969-12-31 23:59:59'],
    [-62167219200, '0000-01-01'],
    [-62167219201, null],
    [253402300800, null],
  ])('%d seconds is the date %s', (seconds, text) => {
    expect(dateText(seconds)).toBe(text);
  });

  it.each<[ProfileBin & { label?: string }, string]>([
    [bin({ from: 10, to: 15 }), '10 – 15'],
    [bin({ from: -0.25, to: 1.125 }), '-0.25 – 1.125'],
    [{ ...bin({}), label: '2024-03' }, '2024-03'],
  ])('a bar %j is told as %s', (b, text) => {
    expect(binRangeText(b)).toBe(text);
  });

  it.each<[boolean, number, string]>([
    [false, 1234, '全 1,234 行'],
    [true, 1234, 'フィルター適用中: 1,234 行'],
  ])('filtered %s over %d rows: %s', (filtered, rows, text) => {
    expect(scopeText(filtered, rows)).toBe(text);
  });
});

describe('barPercent', () => {
  it.each<[number, number, number]>([
    [0, 10, 0],
    [10, 10, 100],
    [5, 10, 50],
    [1, 1_000_000, 1.5],
    [3, 0, 0],
  ])('%d of the longest %d is %d %%', (count, largest, percent) => {
    expect(barPercent(count, largest)).toBe(percent);
  });
});

describe('binConditions', () => {
  const range = { min: 1, max: 100 };
  it.each<[CompanionKind, ProfileBin, ColumnFilter[] | null]>([
    [
      'real',
      bin({ above: 5.5, below: 10 }),
      [
        { operator: '>', value: '5.5', compareType: 'real' },
        { operator: '<', value: '10', compareType: 'real' },
      ],
    ],
    ['real', bin({ below: 10 }), [{ operator: '<', value: '10', compareType: 'real' }]],
    ['real', bin({ above: 0.1 }), [{ operator: '>', value: '0.1', compareType: 'real' }]],
    // Every value in one bar: a bound below the smallest still keeps the text cells out.
    ['real', bin({}), [{ operator: '>', value: '0', compareType: 'real' }]],
    ['real', bin({ count: 0, above: 1, below: 5 }), null],
    [
      'real',
      bin({ above: 1e-7, below: 1e21 }),
      [
        { operator: '>', value: '1e-7', compareType: 'real' },
        { operator: '<', value: '1e+21', compareType: 'real' },
      ],
    ],
    [
      'date',
      bin({ above: 1706659200, below: 1709251200 + 60 }),
      [
        { operator: '>', value: '2024-01-31', compareType: 'date' },
        { operator: '<', value: '2024-03-01 00:01:00', compareType: 'date' },
      ],
    ],
  ])('%s %j selects with %j', (kind, b, conditions) => {
    expect(binConditions(kind, b, range)).toEqual(conditions);
  });

  it.each<[CompanionKind, { min: number; max: number }, ColumnFilter[]]>([
    ['real', { min: -5, max: -5 }, [{ operator: '>', value: '-10', compareType: 'real' }]],
    [
      'real',
      { min: -Number.MAX_VALUE, max: -Number.MAX_VALUE },
      [{ operator: '<', value: '0', compareType: 'real' }],
    ],
    [
      'date',
      { min: 1706659200, max: 1706659200 },
      [{ operator: '>', value: '2024-01-30 23:59:59', compareType: 'date' }],
    ],
    [
      'date',
      { min: -62167219200, max: -62167219200 },
      [{ operator: '<', value: '0000-01-01 00:00:01', compareType: 'date' }],
    ],
  ])('a single %s bar over %j selects with %j', (kind, single, conditions) => {
    expect(binConditions(kind, bin({}), single)).toEqual(conditions);
  });

  it('sends what the backend reads: the bound on the companion, a date in Unix seconds', () => {
    const list = narrowFilters(
      [entry('col_1')],
      'col_1',
      binConditions('date', bin({ above: 1706659200, below: 1706745600 }), range) ?? [],
    );
    expect(filtersArgument(list)).toEqual([
      { column: 'col_1_date', operator: '>', value: '1706659200' },
      { column: 'col_1_date', operator: '<', value: '1706745600' },
    ]);
  });
});

describe('narrowFilters', () => {
  const gt = (value: string, compareType?: ColumnFilter['compareType']): ColumnFilter =>
    compareType ? { operator: '>', value, compareType } : { operator: '>', value };
  const lt = (value: string, compareType?: ColumnFilter['compareType']): ColumnFilter =>
    compareType ? { operator: '<', value, compareType } : { operator: '<', value };

  it.each<[string, ColumnFilter[], ColumnFilter[], ColumnFilter[]]>([
    ['adds to no conditions', [], [gt('5', 'real')], [gt('5', 'real')]],
    [
      'keeps a text condition and adds',
      [{ operator: 'LIKE', value: '1' }],
      [{ operator: '=', value: '12' }],
      [
        { operator: 'LIKE', value: '1' },
        { operator: '=', value: '12' },
      ],
    ],
    [
      'drops the same condition',
      [{ operator: '=', value: 'a' }],
      [{ operator: '=', value: 'a' }],
      [{ operator: '=', value: 'a' }],
    ],
    [
      'drops looser bounds on the same side (a bound without kind is numeric)',
      [gt('1'), lt('100', 'real')],
      [gt('5', 'real'), lt('50', 'real')],
      [gt('5', 'real'), lt('50', 'real')],
    ],
    [
      'keeps stricter bounds',
      [gt('10', 'real'), lt('20', 'real')],
      [gt('5', 'real'), lt('50', 'real')],
      [gt('10', 'real'), lt('20', 'real'), gt('5', 'real'), lt('50', 'real')],
    ],
    [
      'compares dates as dates',
      [gt('2024-01-01', 'date'), gt('5', 'real')],
      [gt('2024-02-01 10:00:00', 'date')],
      [gt('5', 'real'), gt('2024-02-01 10:00:00', 'date')],
    ],
    [
      'leaves a text comparison alone',
      [gt('a', 'string')],
      [gt('5', 'real')],
      [gt('a', 'string'), gt('5', 'real')],
    ],
  ])('%s', (_, before, added, after) => {
    const list = [entry('col_1', before), entry('col_2', [gt('1')])];
    const result = narrowFilters(list, 'col_1', added);
    expect(result[0].filters).toEqual(after);
    expect(result[1].filters).toEqual([gt('1')]);
    expect(list[0].filters).toEqual(before);
  });
});

describe('header buttons', () => {
  const header = { x: 0, y: 0, width: 150, height: 36 };
  const centre = (box: { x: number; y: number; width: number; height: number }) =>
    [box.x + box.width / 2, box.y + box.height / 2] as const;
  it.each(['profile', 'filter', 'sortUp', 'sortDown'] as const)('%s is hit where drawn', (name) => {
    const [x, y] = centre(headerButtons(header)[name]);
    expect(headerButtonAt(header.width, header.height, x, y)).toBe(name);
  });

  it('keeps the name clear of the profile button', () => {
    const buttons = headerButtons(header);
    expect(buttons.textRight).toBeLessThan(buttons.profile.x);
    expect(headerButtonAt(header.width, header.height, buttons.textRight - 1, 18)).toBeNull();
  });
});
