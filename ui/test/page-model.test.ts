import { describe, expect, it } from 'vitest';
import { PageModel, type CellWrite, type PageData, type PagePlace } from '../src/lib/page-model';

const COLUMNS = ['col_1', 'col_2', 'col_3'];
const SHOWN = ['col_1', 'col_2'];
const NOW = 1700000000;

interface StoredRow {
  id: number;
  ordinal: number;
  cells: (string | null)[];
}

/** A page of stored rows shown at positions `offset` + 1, + 2, … */
function pageOf(rows: readonly StoredRow[], offset = 0): PageData {
  return {
    data: rows.map((row) => row.cells),
    ids: rows.map((row) => row.id),
    ordinals: rows.map((_, i) => offset + i + 1),
    storedOrdinals: rows.map((row) => row.ordinal),
  };
}

/**
 * A page of the rows given, the whole sheet unless `place` says otherwise; `before` is the stored
 * ordinal of the sheet row just before the page, when there is one.
 */
function modelOf(rows: readonly StoredRow[], place: Partial<PagePlace> = {}, before?: number) {
  const model = PageModel.withRows('T', COLUMNS, pageOf(rows, place.offset), place);
  if (before !== undefined) model.putNeighbour(place.offset!, before);
  return model;
}

/** Stored rows 7, 8 and 9 at ordinals 4, 5 and 6. */
function threeRows(): PageModel {
  return modelOf([
    { id: 7, ordinal: 4, cells: ['a', '5', null] },
    { id: 8, ordinal: 5, cells: ['b', null, 'z'] },
    { id: 9, ordinal: 6, cells: [null, null, null] },
  ]);
}

/** Stored rows 1, 2 and 3 at ordinals 1, 2 and 3. */
function wholeOrdinals(): PageModel {
  return modelOf([1, 2, 3].map((n) => ({ id: n, ordinal: n, cells: [`r${n}`, null, null] })));
}

function write(row: number, column: string, value: string): CellWrite {
  return { row, column, value };
}

/** Every row shown, in order; all are fetched in these pages. */
function rowsOf(model: PageModel) {
  return Array.from({ length: model.length }, (_, i) => model.row(i)!);
}

function ordinals(model: PageModel): number[] {
  return rowsOf(model).map((row) => row.ordinal);
}

describe('a loaded page', () => {
  it('takes positions from the shown ordinals and ordinals from the stored ones', () => {
    const model = PageModel.withRows('T', ['col_1'], {
      data: [['a'], [null]],
      ids: [3, 4],
      ordinals: [1, 2],
      storedOrdinals: [10, null],
    });
    expect(rowsOf(model)).toEqual([
      { cells: ['a'], id: 3, position: 1, ordinal: 10 },
      { cells: [null], id: 4, position: 2, ordinal: 2 },
    ]);
    expect(model.cell(0, 'col_1')).toBe('a');
    expect(model.cell(1, 'col_1')).toBeNull();
    expect(model.cell(5, 'col_1')).toBeNull();
    expect(model.cell(0, 'col_9')).toBeNull();
    expect([model.canUndo, model.canRedo, model.hasEdits]).toEqual([false, false, false]);
  });
});

describe('editing cells', () => {
  it('writes every shown column of a stored row, with its companions, by id', () => {
    const model = threeRows();
    expect(model.writeCells([write(0, 'col_1', 'x')], SHOWN)).toBe(true);
    expect(model.statements()).toEqual([
      `UPDATE "T" SET "col_1" = 'x', "col_2" = '5', "col_1_real" = NULL, "col_2_real" = 5, ` +
        `"col_1_date" = NULL, "col_2_date" = NULL WHERE id = 7;`,
    ]);
    expect(rowsOf(model)[0]).toEqual({ cells: ['x', '5', null], id: 7, position: 1, ordinal: 4 });
    expect(model.cell(0, 'col_1')).toBe('x');
    expect([model.canUndo, model.canRedo, model.hasEdits]).toEqual([true, false, true]);
  });

  it('orders the columns as shown and leaves out columns the page did not load', () => {
    const model = threeRows();
    model.writeCells([write(0, 'col_1', 'x')], ['col_3', 'col_9', 'col_1']);
    expect(model.statements()).toEqual([
      `UPDATE "T" SET "col_3" = '', "col_1" = 'x', "col_3_real" = NULL, "col_1_real" = NULL, ` +
        `"col_3_date" = NULL, "col_1_date" = NULL WHERE id = 7;`,
    ]);
  });

  it.each<[string, CellWrite[]]>([
    ['the same text', [write(0, 'col_1', 'a')]],
    ['an empty text into a cell never written', [write(2, 'col_1', '')]],
    ['a column the page did not load', [write(0, 'col_9', 'x')]],
    ['a row before the first', [write(-1, 'col_1', 'x')]],
    ['nothing', []],
  ])('records nothing for %s', (_, writes) => {
    const model = threeRows();
    const before = structuredClone(rowsOf(model));
    expect(model.writeCells(writes, SHOWN)).toBe(false);
    expect(rowsOf(model)).toEqual(before);
    expect(model.statements()).toEqual([]);
    expect([model.canUndo, model.hasEdits]).toEqual([false, false]);
  });

  it('gives one statement per changed row, in row order, as one undo step', () => {
    const model = threeRows();
    const writes = [
      write(2, 'col_2', '2024-01-02'),
      write(1, 'col_1', 'b'), // unchanged: row 1 gets no statement
      write(0, 'col_1', 'x'),
      write(0, 'col_2', '6'),
    ];
    expect(model.writeCells(writes, SHOWN)).toBe(true);
    expect(model.statements()).toEqual([
      `UPDATE "T" SET "col_1" = 'x', "col_2" = '6', "col_1_real" = NULL, "col_2_real" = 6, ` +
        `"col_1_date" = NULL, "col_2_date" = NULL WHERE id = 7;`,
      `UPDATE "T" SET "col_1" = '', "col_2" = '2024-01-02', "col_1_real" = NULL, ` +
        `"col_2_real" = NULL, "col_1_date" = NULL, "col_2_date" = 1704153600 WHERE id = 9;`,
    ]);
    model.undo();
    expect(model.canUndo).toBe(false);
    expect(rowsOf(model)).toEqual(rowsOf(threeRows()));
  });

  it('addresses a row inserted in the grid by its ordinal', () => {
    const model = threeRows();
    model.insertRows(0, 0, 'below');
    model.writeCells([write(1, 'col_1', 'new')], ['col_1']);
    expect(model.statements()).toEqual([
      'INSERT INTO "T" (ordinal) VALUES (4.5);',
      `UPDATE "T" SET "col_1" = 'new', "col_1_real" = NULL, "col_1_date" = NULL ` +
        'WHERE ordinal = 4.5 AND deleted_at IS NULL;',
    ]);
    expect(rowsOf(model)[1]).toEqual({
      cells: ['new', null, null],
      id: -1,
      position: null,
      ordinal: 4.5,
    });
  });
});

describe('writing past the last row', () => {
  it.each<[string, CellWrite[], (string | null)[][], number[]]>([
    ['one row', [write(3, 'col_1', '7')], [['7', '', '']], [3.5]],
    [
      'two rows, the first left blank',
      [write(4, 'col_2', 'y')],
      [
        ['', '', ''],
        ['', 'y', ''],
      ],
      [3.3333333333333335, 3.6666666666666665],
    ],
  ])(
    'appends %s after the last ordinal, below the next whole number',
    (_, writes, cells, added) => {
      const model = wholeOrdinals();
      expect(model.writeCells(writes, SHOWN)).toBe(true);
      expect(rowsOf(model).slice(3)).toEqual(
        cells.map((row, i) => ({ cells: row, id: -1 - i, position: null, ordinal: added[i] })),
      );
      expect(model.statements()).toHaveLength(added.length);
    },
  );

  it('inserts an appended row with every shown column and its companions', () => {
    const model = wholeOrdinals();
    model.writeCells([write(3, 'col_1', '7')], SHOWN);
    expect(model.statements()).toEqual([
      `INSERT INTO "T" (ordinal, "col_1", "col_2", "col_1_real", "col_2_real", "col_1_date", ` +
        `"col_2_date") VALUES (3.5, '7', '', 7, NULL, NULL, NULL);`,
    ]);
  });

  it('updates the last row and appends in one step, updates first', () => {
    const model = wholeOrdinals();
    model.writeCells([write(3, 'col_1', 'p2'), write(2, 'col_1', 'p1')], ['col_1']);
    expect(model.statements()).toEqual([
      `UPDATE "T" SET "col_1" = 'p1', "col_1_real" = NULL, "col_1_date" = NULL WHERE id = 3;`,
      `INSERT INTO "T" (ordinal, "col_1", "col_1_real", "col_1_date") VALUES (3.5, 'p2', NULL, NULL);`,
    ]);
    model.undo();
    expect(rowsOf(model)).toEqual(rowsOf(wholeOrdinals()));
    expect(model.canUndo).toBe(false);
  });

  it('edits an appended row by its ordinal afterwards', () => {
    const model = wholeOrdinals();
    model.writeCells([write(3, 'col_1', '7')], ['col_1']);
    model.writeCells([write(3, 'col_1', '8')], ['col_1']);
    expect(model.statements()[1]).toBe(
      `UPDATE "T" SET "col_1" = '8', "col_1_real" = 8, "col_1_date" = NULL ` +
        'WHERE ordinal = 3.5 AND deleted_at IS NULL;',
    );
  });

  it.each([
    [undefined, 0.5],
    [10, 10.5],
  ])('types into the blank row of an empty page after ordinal %s', (before, ordinal) => {
    const model = modelOf([], before === undefined ? {} : { offset: 1, total: 1 }, before);
    expect(model.writeCells([write(0, 'col_1', 'x')], SHOWN)).toBe(true);
    expect(rowsOf(model)).toEqual([{ cells: ['x', '', ''], id: -1, position: null, ordinal }]);
  });
});

describe('inserting rows', () => {
  it('inserts empty rows between two neighbours with temporary ids', () => {
    const model = threeRows();
    model.insertRows(1, 2, 'above');
    expect(rowsOf(model).slice(1, 3)).toEqual([
      { cells: [null, null, null], id: -1, position: null, ordinal: 4.333333333333333 },
      { cells: [null, null, null], id: -2, position: null, ordinal: 4.666666666666667 },
    ]);
    expect(ordinals(model)).toEqual([4, 4.333333333333333, 4.666666666666667, 5, 6]);
    expect(model.statements()).toEqual([
      'INSERT INTO "T" (ordinal) VALUES (4.333333333333333);',
      'INSERT INTO "T" (ordinal) VALUES (4.666666666666667);',
    ]);
    model.writeCells([write(0, 'col_1', 'x')], SHOWN);
    model.insertRows(0, 0, 'above');
    expect(rowsOf(model)[0].id).toBe(-3);
  });

  it.each<[string, number[], number | undefined, number, number, 'above' | 'below', number[]]>([
    ['below a middle row', [1, 2, 3], undefined, 0, 0, 'below', [1, 1.5, 2, 3]],
    ['below the last row', [998, 999, 1000], undefined, 2, 2, 'below', [998, 999, 1000, 1000.5]],
    ['below a fractional last row', [3, 3.5], undefined, 1, 1, 'below', [3, 3.5, 4]],
    ['above the first row', [1, 2], undefined, 0, 0, 'above', [0.5, 1, 2]],
    ['above the first row of a later page', [11, 12], 10, 0, 0, 'above', [10.5, 11, 12]],
    ['on an empty page', [], undefined, 0, 1, 'above', [1 / 3, 2 / 3]],
    ['on an empty later page', [], 10, 0, 0, 'below', [10.5]],
  ])('inserts %s', (_, stored, before, top, bottom, where, expected) => {
    const later = before === undefined ? {} : { offset: 1, total: stored.length + 1 };
    const model = modelOf(
      stored.map((ordinal, i) => ({ id: i + 1, ordinal, cells: [null, null, null] })),
      later,
      before,
    );
    model.insertRows(top, bottom, where);
    expect(ordinals(model)).toEqual(expected);
  });

  it('records nothing for an empty range', () => {
    const model = threeRows();
    model.insertRows(2, 1, 'above');
    expect(rowsOf(model)).toHaveLength(3);
    expect(model.canUndo).toBe(false);
  });
});

describe('deleting rows', () => {
  it('deletes stored rows by id and inserted rows by ordinal', () => {
    const model = threeRows();
    model.insertRows(0, 0, 'below');
    model.deleteRows(0, 1, NOW);
    expect(model.statements().slice(1)).toEqual([
      'UPDATE "T" SET deleted_at = 1700000000 WHERE id = 7;',
      'UPDATE "T" SET deleted_at = 1700000000 WHERE ordinal = 4.5 AND deleted_at IS NULL;',
    ]);
    expect(rowsOf(model).map((row) => row.id)).toEqual([8, 9]);
  });

  it.each([
    [2, 10, [7, 8]],
    [-3, 0, [8, 9]],
    [5, 6, [7, 8, 9]],
    [2, 1, [7, 8, 9]],
  ])('keeps the range [%i, %i] within the page', (top, bottom, left) => {
    const model = threeRows();
    model.deleteRows(top, bottom, NOW);
    expect(rowsOf(model).map((row) => row.id)).toEqual(left);
    expect(model.statements()).toHaveLength(3 - left.length);
  });
});

describe('undo and redo', () => {
  it.each<[string, (model: PageModel) => void]>([
    [
      'an edit of two rows',
      (m) => m.writeCells([write(0, 'col_1', 'x'), write(2, 'col_3', 'y')], SHOWN),
    ],
    [
      'a paste past the last row',
      (m) => m.writeCells([write(2, 'col_1', 'p'), write(4, 'col_1', 'q')], SHOWN),
    ],
    ['rows inserted in the middle', (m) => m.insertRows(1, 2, 'above')],
    ['a row inserted at the end', (m) => m.insertRows(2, 2, 'below')],
    ['a deletion in the middle', (m) => m.deleteRows(1, 1, NOW)],
    ['a deletion of every row', (m) => m.deleteRows(0, 2, NOW)],
  ])('takes back and does again %s', (_, act) => {
    const model = threeRows();
    const original = structuredClone(rowsOf(model));
    act(model);
    const changed = structuredClone(rowsOf(model));
    const statements = model.statements();
    expect(changed).not.toEqual(original);

    expect(model.undo()).toBe(true);
    expect(rowsOf(model)).toEqual(original);
    expect(model.statements()).toEqual([]);
    expect([model.canUndo, model.canRedo, model.hasEdits]).toEqual([false, true, false]);

    expect(model.redo()).toBe(true);
    expect(rowsOf(model)).toEqual(changed);
    expect(model.statements()).toEqual(statements);
    expect([model.canUndo, model.canRedo, model.hasEdits]).toEqual([true, false, true]);
  });

  it('steps back through several actions and forward again, oldest statements first', () => {
    const model = threeRows();
    const original = structuredClone(rowsOf(model));
    model.insertRows(1, 1, 'above');
    model.writeCells([write(1, 'col_2', '12abc')], ['col_2']);
    model.deleteRows(2, 2, NOW);
    const changed = structuredClone(rowsOf(model));
    const statements = [
      'INSERT INTO "T" (ordinal) VALUES (4.5);',
      `UPDATE "T" SET "col_2" = '12abc', "col_2_real" = NULL, "col_2_date" = NULL ` +
        'WHERE ordinal = 4.5 AND deleted_at IS NULL;',
      'UPDATE "T" SET deleted_at = 1700000000 WHERE id = 8;',
    ];
    expect(model.statements()).toEqual(statements);
    expect(rowsOf(model).map((row) => row.id)).toEqual([7, -1, 9]);

    model.undo();
    expect(model.statements()).toEqual(statements.slice(0, 2));
    expect(rowsOf(model).map((row) => row.id)).toEqual([7, -1, 8, 9]);
    model.undo();
    expect(model.statements()).toEqual(statements.slice(0, 1));
    expect(rowsOf(model)[1].cells).toEqual([null, null, null]);
    model.undo();
    expect(rowsOf(model)).toEqual(original);
    expect(model.statements()).toEqual([]);
    expect(model.undo()).toBe(false);

    model.redo();
    model.redo();
    model.redo();
    expect(rowsOf(model)).toEqual(changed);
    expect(model.statements()).toEqual(statements);
    expect(model.redo()).toBe(false);
  });

  it('forgets what was undone once something new is done', () => {
    const model = threeRows();
    model.insertRows(0, 0, 'above');
    model.undo();
    expect(model.canRedo).toBe(true);
    model.writeCells([write(0, 'col_1', 'x')], SHOWN);
    expect(model.canRedo).toBe(false);
    expect(model.redo()).toBe(false);
    expect(rowsOf(model).map((row) => row.id)).toEqual([7, 8, 9]);
    expect(model.statements()).toHaveLength(1);
  });

  it('has nothing left to send or undo once the table holds the edits', () => {
    const model = threeRows();
    model.writeCells([write(0, 'col_1', 'x')], SHOWN);
    model.insertRows(1, 1, 'below');
    model.undo();
    const rows = [...rowsOf(model)];
    model.forgetEdits();
    expect(model.statements()).toEqual([]);
    expect([model.hasEdits, model.canUndo, model.canRedo]).toEqual([false, false, false]);
    expect(model.undo()).toBe(false);
    expect(rowsOf(model)).toEqual(rows);
  });
});

describe('a large page', () => {
  // Lists this long overflow the argument limit of a spread or apply; the work itself takes a
  // second or two, so the test gets more time than the default.
  it('inserts, deletes and undoes 200,000 rows at once', { timeout: 30_000 }, () => {
    const n = 200_000;
    const numbers = Array.from({ length: n }, (_, i) => i + 1);
    const model = PageModel.withRows('T', ['col_1'], {
      data: numbers.map((k) => [String(k)]),
      ids: numbers,
      ordinals: numbers,
      storedOrdinals: numbers,
    });
    const last = { cells: [String(n)], id: n, position: n, ordinal: n };

    model.insertRows(0, n - 1, 'above');
    expect(rowsOf(model)).toHaveLength(2 * n);
    expect(rowsOf(model)[2 * n - 1]).toEqual(last);
    model.deleteRows(n, 2 * n - 1, NOW);
    expect(rowsOf(model)).toHaveLength(n);
    expect(rowsOf(model)[n - 1].id).toBe(-n);
    expect(model.statements()).toHaveLength(2 * n);

    model.undo();
    expect(rowsOf(model)).toHaveLength(2 * n);
    expect(rowsOf(model)[2 * n - 1]).toEqual(last);
    model.undo();
    expect(rowsOf(model)).toHaveLength(n);
    expect(rowsOf(model)[0].id).toBe(1);
    model.redo();
    expect(rowsOf(model)).toHaveLength(2 * n);
  });
});

describe('a page fetched in blocks', () => {
  /** A page of `count` stored rows in blocks of 4; row k has id k + 1 and ordinal k + 1. */
  function lazyPage(count: number): PageModel {
    return new PageModel('T', ['col_1'], count, {}, 4);
  }
  function storedRows(from: number, to: number): PageData {
    const bases = Array.from({ length: to - from }, (_, i) => from + i);
    return {
      data: bases.map((k) => [`r${k}`]),
      ids: bases.map((k) => k + 1),
      ordinals: bases.map((k) => k + 1),
      storedOrdinals: bases.map((k) => k + 1),
    };
  }
  function fetchBlocks(model: PageModel, blocks: number[]) {
    for (const block of blocks) {
      const { from, to } = model.blockSpan(block);
      model.putRows(from, storedRows(from, to));
    }
  }

  it('gives the rows it holds as fetched, edits left out, and none of the blocks not held', () => {
    const model = lazyPage(10);
    fetchBlocks(model, [2, 0]);
    model.writeCells([write(1, 'col_1', 'edited')], ['col_1']);
    const fetched = (m: PageModel) => Array.from(m.fetchedRows(), (row) => row.cells[0]).sort();
    expect(fetched(model)).toEqual(['r0', 'r1', 'r2', 'r3', 'r8', 'r9']);
    model.dropBlocks([0]);
    expect(fetched(model)).toEqual(['r8', 'r9']);
  });

  it.each<[string, (model: PageModel) => void, number, number, number[]]>([
    ['rows of the held block', () => {}, 0, 3, []],
    ['rows across a block boundary', () => {}, 3, 4, [1]],
    ['the last rows, in the last partial block', () => {}, 8, 9, [2]],
    ['a range running past the end', () => {}, 7, 50, [1, 2]],
    ['rows below two rows inserted at the top', (m) => m.insertRows(0, 1, 'above'), 2, 5, []],
    ['rows pushed into the next block', (m) => m.insertRows(0, 1, 'above'), 5, 6, [1]],
    ['rows inserted inside a block', (m) => m.insertRows(1, 3, 'below'), 4, 6, []],
    ['rows after rows inserted inside a block', (m) => m.insertRows(1, 3, 'below'), 7, 8, [1]],
    ['rows after a deletion', (m) => m.deleteRows(0, 3, NOW), 0, 0, [1]],
  ])('fetches for %s only the blocks not held', (_, edit, first, last, expected) => {
    // Blocks 0 and 1 are fetched for the edit; then only block 0 is kept.
    const model = lazyPage(10);
    fetchBlocks(model, [0, 1]);
    edit(model);
    model.dropBlocks([1]);
    expect(model.missingBlocks(first, last)).toEqual(expected);
  });

  it('reads rows not fetched as undefined, and their block spans clipped to the page', () => {
    const model = lazyPage(10);
    expect(model.length).toBe(10);
    expect(model.row(5)).toBeUndefined();
    expect(model.missingBlocks(0, 9)).toEqual([0, 1, 2]);
    expect([0, 1, 2].map((block) => model.blockSpan(block))).toEqual([
      { from: 0, to: 4 },
      { from: 4, to: 8 },
      { from: 8, to: 10 },
    ]);
    fetchBlocks(model, [1]);
    expect(model.row(5)).toEqual({ cells: ['r5'], id: 6, position: 6, ordinal: 6 });
    expect(model.complete).toBe(false);
    fetchBlocks(model, [0, 2]);
    expect(model.complete).toBe(true);
  });

  it('keeps edits, insertions and deletions when their blocks are dropped and fetched again', () => {
    const model = lazyPage(10);
    fetchBlocks(model, [0, 1, 2]);
    model.writeCells([write(9, 'col_1', 'last')], ['col_1']);
    model.insertRows(4, 4, 'above');
    model.deleteRows(0, 1, NOW);
    // Shown: r2 r3 [new] r4 … r8 last
    const shown = () => Array.from({ length: model.length }, (_, i) => model.cell(i, 'col_1'));
    const expected = ['r2', 'r3', null, 'r4', 'r5', 'r6', 'r7', 'r8', 'last'];
    expect(shown()).toEqual(expected);
    model.dropBlocks(model.heldBlocks());
    expect(shown()).toEqual([null, null, null, null, null, null, null, null, 'last']);
    expect(model.missingBlocks(0, model.length - 1)).toEqual([0, 1, 2]);
    fetchBlocks(model, [0, 1, 2]);
    expect(shown()).toEqual(expected);
    model.undo();
    expect(model.length).toBe(11);
    expect(model.cell(0, 'col_1')).toBe('r0');
  });

  it('writes, inserts and deletes on the last rows of a page of a million without the rest', () => {
    const n = 1_000_000;
    const model = new PageModel('T', ['col_1'], n);
    expect(model.missingBlocks(n - 2, n + 5)).toEqual([Math.floor((n - 1) / model.blockSize)]);
    const { from, to } = model.blockSpan(Math.floor((n - 1) / model.blockSize));
    model.putRows(from, storedRows(from, to));
    model.writeCells([write(n - 2, 'col_1', 'x'), write(n, 'col_1', 'past the end')], ['col_1']);
    expect(model.length).toBe(n + 1);
    expect(model.statements()).toEqual([
      `UPDATE "T" SET "col_1" = 'x', "col_1_real" = NULL, "col_1_date" = NULL WHERE id = ${n - 1};`,
      `INSERT INTO "T" (ordinal, "col_1", "col_1_real", "col_1_date") VALUES (${n}.5, 'past the end', NULL, NULL);`,
    ]);
    model.deleteRows(n - 1, n - 1, NOW);
    expect(model.cell(n - 1, 'col_1')).toBe('past the end');
    expect(() => model.deleteRows(0, 0, NOW)).toThrow(/not fetched/);
  });
});
