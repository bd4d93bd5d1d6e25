import { describe, expect, it } from 'vitest';
import { NoRoomError, PageModel, type GridRow } from '../src/lib/page-model';

/**
 * Rows inserted or appended in the grid must land, once applied, right next to the row they were
 * put next to in the sheet's own order (ordinal, then id), whichever page shows it. Each case
 * loads a page of a small sheet, reads the neighbours the page asks for from the sheet as the
 * grid does, acts, and then orders the sheet as applying would leave it.
 */

interface SheetRow {
  id: number;
  ordinal: number;
}

type Where = 'above' | 'below';

/** Rows with ordinals as given, ids 1, 2, … in that order (so ties order by list order). */
function sheetOf(ordinals: readonly number[]): SheetRow[] {
  return ordinals.map((ordinal, i) => ({ id: i + 1, ordinal }));
}

function canonical<Row extends SheetRow>(rows: readonly Row[]): Row[] {
  return [...rows].sort((a, b) => a.ordinal - b.ordinal || a.id - b.id);
}

interface PageSpec {
  offset?: number;
  size?: number;
  /** Rows shown in another order (a sort) or only some of them (a filter); positions stay. */
  show?: (rows: SheetRow[]) => SheetRow[];
}

/** The page as the grid loads it: the rows shown, each with its position in the sheet. */
function loadPage(sheet: readonly SheetRow[], spec: PageSpec): PageModel {
  const ordered = canonical(sheet);
  const positions = new Map(ordered.map((row, i) => [row.id, i + 1]));
  const offset = spec.offset ?? 0;
  const shown = spec.show ? spec.show(ordered) : ordered;
  const rows = shown.slice(offset, spec.size ? offset + spec.size : undefined);
  return PageModel.withRows(
    'T',
    ['col_1'],
    {
      data: rows.map((row) => [`r${row.id}`]),
      ids: rows.map((row) => row.id),
      ordinals: rows.map((row) => positions.get(row.id)!),
      storedOrdinals: rows.map((row) => row.ordinal),
    },
    { offset, total: sheet.length, inSheetOrder: !spec.show },
  );
}

/** Reads the sheet rows the page asks for, by position in the sheet's own order. */
function readNeighbours(model: PageModel, sheet: readonly SheetRow[], asked: number[]): void {
  const ordered = canonical(sheet);
  for (const position of asked)
    model.putNeighbour(position, ordered[position - 1]?.ordinal ?? null);
}

function gridRows(model: PageModel): GridRow[] {
  return Array.from({ length: model.length }, (_, i) => model.row(i)!);
}

function insert(model: PageModel, sheet: readonly SheetRow[], index: number, where: Where) {
  readNeighbours(model, sheet, model.neighbourPositions(index, where));
  model.insertRows(index, index, where);
}

/** Writes `count` rows from the grid's last row on, so that all but one are appended. */
function pastePastEnd(model: PageModel, sheet: readonly SheetRow[], count: number) {
  readNeighbours(model, sheet, model.neighbourPositions(model.length - 1, 'below'));
  const first = Math.max(0, model.length - 1);
  const writes = Array.from({ length: count }, (_, i) => ({
    row: first + i,
    column: 'col_1',
    value: `P${i + 1}`,
  }));
  model.writeCells(writes, ['col_1']);
}

/**
 * The sheet as applying the page's edits leaves it, in its own order: rows of the page deleted in
 * the grid are gone, rows added in the grid get ids after every stored one, in the order made.
 */
function applied(model: PageModel, sheet: readonly SheetRow[]): SheetRow[] {
  const stored = new Map(gridRows(model).map((row) => [row.id, row]));
  const onPage = new Set(
    Array.from({ length: model.baseCount }, (_, base) => model.storedRow(base)?.id),
  );
  const kept = sheet.filter((row) => !onPage.has(row.id) || stored.has(row.id));
  const top = Math.max(...sheet.map((row) => row.id));
  const added = gridRows(model)
    .filter((row) => row.id < 0)
    .map((row) => ({ id: top - row.id, ordinal: row.ordinal }));
  return canonical([...kept, ...added]);
}

interface Case {
  sheet: number[];
  page: PageSpec;
  /** Edits made before the insertion, not applied. */
  before?: (model: PageModel, sheet: SheetRow[]) => void;
  /** The grid row the rows go next to, and on which side. */
  at: (model: PageModel) => number;
  where: Where;
  /** The insertion itself; by default one row inserted at `at`. */
  act?: (model: PageModel, sheet: SheetRow[], index: number) => void;
  /** The ordinals of the sheet rows (stored or added) the new rows must land between. */
  between: [number, number | null];
}

const WHOLE = Array.from({ length: 30 }, (_, i) => i + 1);
/** Thirty rows, with four rows pasted below row 10 and applied: they sit at 10.2 … 10.8. */
const PASTED = [...WHOLE.slice(0, 10), 10.2, 10.4, 10.6, 10.8, ...WHOLE.slice(10)];
const lastRow = (model: PageModel) => model.length - 1;
/** A sort by text, descending: r9, r8, …, r1, r34, … — grid neighbours are not sheet ones. */
const byTextDescending = (rows: SheetRow[]) =>
  [...rows].sort((a, b) => (`r${a.id}` < `r${b.id}` ? 1 : -1));

const CASES: [string, Case][] = [
  [
    'below the last row of a page, the next page starting with pasted rows',
    { sheet: PASTED, page: { size: 10 }, at: lastRow, where: 'below', between: [10, 10.2] },
  ],
  [
    'below the last pasted row, which ends a page',
    { sheet: PASTED, page: { size: 14 }, at: lastRow, where: 'below', between: [10.8, 11] },
  ],
  [
    'below a row followed by pasted rows on the same page',
    { sheet: PASTED, page: { size: 20 }, at: () => 9, where: 'below', between: [10, 10.2] },
  ],
  [
    'rows a paste appends past the last row of a page',
    {
      sheet: PASTED,
      page: { size: 10 },
      at: lastRow,
      where: 'below',
      act: (model, sheet) => pastePastEnd(model, sheet, 5),
      between: [10, 10.2],
    },
  ],
  [
    'below the last of the rows a paste appended and not applied',
    {
      sheet: PASTED,
      page: { size: 10 },
      before: (model, sheet) => pastePastEnd(model, sheet, 5),
      at: lastRow,
      where: 'below',
      between: [10.16, 10.2],
    },
  ],
  [
    'below a row whose followers were deleted in the grid',
    {
      sheet: WHOLE,
      page: { size: 10 },
      before: (model) => model.deleteRows(8, 9, 0),
      at: lastRow,
      where: 'below',
      between: [8, 11],
    },
  ],
  [
    'below the last row of the sheet',
    { sheet: PASTED, page: { offset: 30 }, at: lastRow, where: 'below', between: [30, null] },
  ],
  [
    'rows a paste appends past the last row of the sheet',
    {
      sheet: WHOLE,
      page: { offset: 20, size: 10 },
      at: lastRow,
      where: 'below',
      act: (model, sheet) => pastePastEnd(model, sheet, 3),
      between: [30, null],
    },
  ],
  [
    'above the first row of a page',
    // The page starts at 10.4, the row before it is 10.2.
    {
      sheet: PASTED,
      page: { offset: 11, size: 10 },
      at: () => 0,
      where: 'above',
      between: [10.2, 10.4],
    },
  ],
  [
    'above the first row of the sheet',
    { sheet: PASTED, page: { size: 10 }, at: () => 0, where: 'above', between: [0, 1] },
  ],
  [
    'below a row of a sorted page',
    // r9 shows above r8, but r10 (ordinal 10) follows it in the sheet.
    {
      sheet: WHOLE,
      page: { show: byTextDescending, size: 10 },
      at: () => 0,
      where: 'below',
      between: [9, 10],
    },
  ],
  [
    'above a row of a sorted page',
    {
      sheet: WHOLE,
      page: { show: byTextDescending, size: 10 },
      at: () => 1,
      where: 'above',
      between: [7, 8],
    },
  ],
  [
    'below a row of a filtered page whose next row is filtered out',
    {
      sheet: PASTED,
      page: { show: (rows) => rows.filter((row) => Number.isInteger(row.ordinal)) },
      at: () => 9,
      where: 'below',
      between: [10, 10.2],
    },
  ],
  [
    'below a row inserted and not applied',
    {
      sheet: PASTED,
      page: { size: 10 },
      before: (model, sheet) => insert(model, sheet, 9, 'below'),
      at: lastRow,
      where: 'below',
      between: [10.1, 10.2],
    },
  ],
  [
    'below a row inserted and not applied, on a sorted page',
    {
      sheet: WHOLE,
      page: { show: byTextDescending, size: 10 },
      // r9, then the row inserted below it (9.5); r8 shows next, r10 follows in the sheet.
      before: (model, sheet) => insert(model, sheet, 0, 'below'),
      at: () => 1,
      where: 'below',
      between: [9.5, 10],
    },
  ],
  [
    'below a row of a sorted page with a row inserted after it elsewhere in the grid',
    {
      sheet: WHOLE,
      page: { show: byTextDescending },
      // Above r10 (shown next to last) goes 9.5, between r9 and r10 in the sheet.
      before: (model, sheet) => insert(model, sheet, 28, 'above'),
      at: () => 0,
      where: 'below',
      between: [9, 9.5],
    },
  ],
];

describe('rows inserted in the grid land next to their row in the sheet', () => {
  it.each(CASES)('%s', (_, c) => {
    const sheet = sheetOf(c.sheet);
    const model = loadPage(sheet, c.page);
    c.before?.(model, sheet);
    const index = c.at(model);
    const anchor = model.row(index)!;
    const known = new Set(gridRows(model).map((row) => row.id));
    (c.act ?? ((m, s, i) => insert(m, s, i, c.where)))(model, sheet, index);
    const added = gridRows(model).filter((row) => !known.has(row.id));
    expect(added.length).toBeGreaterThan(0);

    const [low, high] = c.between;
    for (const row of added) {
      expect(row.ordinal).toBeGreaterThan(low);
      if (high !== null) expect(row.ordinal).toBeLessThan(high);
    }
    // Once applied, the new rows stand together right next to their row.
    const order = applied(model, sheet).map((row) => row.ordinal);
    const at = order.indexOf(anchor.ordinal);
    const expected = added.map((row) => row.ordinal);
    if (c.where === 'below') expect(order.slice(at + 1, at + 1 + added.length)).toEqual(expected);
    else expect(order.slice(at - added.length, at)).toEqual(expected);
  });
});

describe('rows that find no room', () => {
  it.each<[string, number[], PageSpec, number, Where]>([
    // Rows of equal ordinal order by id: nothing fits between the first and the second.
    ['below the first of two rows with one ordinal', [1, 2, 2, 3], {}, 1, 'below'],
    ['above the second of two rows with one ordinal', [1, 2, 2, 3], {}, 2, 'above'],
    [
      'below the last row of a page whose follower shares its ordinal',
      [1, 2, 2, 3],
      { size: 2 },
      1,
      'below',
    ],
    [
      'between rows one unit in the last place apart',
      [1000, 1000 + 1000 * Number.EPSILON],
      {},
      0,
      'below',
    ],
  ])('are refused %s, and nothing is recorded', (_, ordinals, spec, index, where) => {
    const sheet = sheetOf(ordinals);
    const model = loadPage(sheet, spec);
    const rows = gridRows(model);
    expect(() => insert(model, sheet, index, where)).toThrow(NoRoomError);
    expect(gridRows(model)).toEqual(rows);
    expect([model.hasEdits, model.statements()]).toEqual([false, []]);
  });

  it('refuses a paste whose appended rows do not fit before the next page, writing no cell', () => {
    const sheet = sheetOf([1, 2, 2 + 4 * Number.EPSILON, 3]);
    const model = loadPage(sheet, { size: 2 });
    expect(() => pastePastEnd(model, sheet, 3)).toThrow(NoRoomError);
    expect(gridRows(model).map((row) => row.cells[0])).toEqual(['r1', 'r2']);
    expect(model.hasEdits).toBe(false);
  });

  it('inserts below one row again and again until the room is spent, then refuses', () => {
    const sheet = sheetOf(WHOLE);
    const model = loadPage(sheet, { size: 10 });
    let inserted = 0;
    for (;;) {
      try {
        insert(model, sheet, 9, 'below');
      } catch (error) {
        expect(error).toBeInstanceOf(NoRoomError);
        break;
      }
      inserted++;
    }
    // Each row halves the room left between row 10 and the one inserted before it.
    expect(inserted).toBeGreaterThan(35);
    const order = applied(model, sheet).map((row) => row.ordinal);
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(new Set(order).size).toBe(order.length);
  });
});

describe('a row inserted after a large paste', () => {
  it(
    'lands right below row 4,000 of a page, not among the rows pasted after it',
    { timeout: 30_000 },
    () => {
      // Page 4 of 1,000 rows; 10,000 lines pasted at A3,503 write 498 rows and append 9,502 after
      // row 4,000, applied. Bounding the insertion by the next whole number put it at 8,752.
      let sheet = sheetOf(Array.from({ length: 20_000 }, (_, i) => i + 1));
      const pasted = loadPage(sheet, { offset: 3000, size: 1000 });
      readNeighbours(pasted, sheet, pasted.neighbourPositions(999, 'below'));
      const writes = Array.from({ length: 10_000 }, (_, i) => ({
        row: 502 + i,
        column: 'col_1',
        value: `P${i + 1}`,
      }));
      pasted.writeCells(writes, ['col_1']);
      sheet = applied(pasted, sheet);
      expect(sheet).toHaveLength(29_502);

      const page = loadPage(sheet, { offset: 3000, size: 1000 });
      const anchor = page.row(999)!;
      insert(page, sheet, 999, 'below');
      const added = page.row(1000)!;
      const order = applied(page, sheet);
      expect(order.findIndex((row) => row.ordinal === anchor.ordinal) + 1).toBe(4000);
      expect(order.findIndex((row) => row.ordinal === added.ordinal) + 1).toBe(4001);
    },
  );
});
