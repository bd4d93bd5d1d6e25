// The user's actions on a page as change groups for its edit journal: the statements that make
// the table match, and the operations that show the change on screen (and take it back).
import {
  deleteById,
  deleteByOrdinal,
  insertEmpty,
  insertWithValues,
  updateById,
  updateByOrdinal,
  type RowValues,
} from './edit-statements';
import type { ChangeGroup, Operation } from './edit-journal';
import type { CellWrite, GridRow } from './page-model';

/** What an action sees of the page it changes. */
export interface EditedPage {
  readonly table: string;
  /** Origins of the page's columns, in the order of each row's cells. */
  readonly columns: readonly string[];
  readonly length: number;
  /** The fetched row shown at `index`: the caller fetched the rows an action touches first. */
  needRow(index: number): GridRow;
  /**
   * `count` new rows to go below or above the grid row `index`, with the texts `cells` gives
   * each, fresh temporary ids and ordinals between their neighbours' in the sheet. Throws
   * NoRoomError when the neighbours leave no room.
   */
  newRows(
    index: number,
    where: 'above' | 'below',
    count: number,
    cells: (i: number) => (string | null)[],
  ): GridRow[];
}

type Group = { statements: string[]; operations: Operation<GridRow>[] };

/**
 * The cells written by the user (typing, clearing, cutting, pasting, filling); writes to rows
 * past the last one append rows. `shown` is the origins of the visible columns in display order:
 * every statement writes the whole row in them. Null when nothing changes.
 */
export function cellWrites(
  page: EditedPage,
  writes: readonly CellWrite[],
  shown: readonly string[],
): ChangeGroup<GridRow> | null {
  const byRow = writesByRow(page, writes);
  const group: Group = { statements: [], operations: [] };
  const length = page.length;
  for (const row of [...byRow.keys()].sort((a, b) => a - b)) {
    if (row < length) replaceCells(page, row, byRow.get(row)!, shown, group);
  }
  let end = 0;
  for (const row of byRow.keys()) end = Math.max(end, row + 1);
  if (end > length) appendRows(page, byRow, end - length, shown, group);
  return group.operations.length > 0 ? group : null;
}

/**
 * As many empty rows as the range [top, bottom] holds, above its top row or below its bottom
 * row. Throws NoRoomError when their neighbours in the sheet leave no room.
 */
export function rowInsertion(
  page: EditedPage,
  top: number,
  bottom: number,
  where: 'above' | 'below',
): ChangeGroup<GridRow> | null {
  const count = bottom - top + 1;
  if (count <= 0) return null;
  const length = page.length;
  const anchor = where === 'above' ? top : bottom;
  const index = length === 0 ? 0 : Math.min(anchor, length - 1) + (where === 'below' ? 1 : 0);
  const rows = page.newRows(anchor, where, count, () => page.columns.map(() => null));
  return {
    statements: rows.map((row) => insertEmpty(page.table, row.ordinal)),
    operations: [{ kind: 'insert', index, rows }],
  };
}

/** The deletion of the rows [top, bottom]; `now` is the deletion time in Unix seconds. */
export function rowDeletion(
  page: EditedPage,
  top: number,
  bottom: number,
  now: number,
): ChangeGroup<GridRow> | null {
  const first = Math.max(0, top);
  const last = Math.min(bottom, page.length - 1);
  if (last < first) return null;
  const statements: string[] = [];
  for (let index = first; index <= last; index++) {
    const row = page.needRow(index);
    statements.push(
      row.id > 0
        ? deleteById(page.table, row.id, now)
        : deleteByOrdinal(page.table, row.ordinal, now),
    );
  }
  return { statements, operations: [{ kind: 'remove', index: first, count: last - first + 1 }] };
}

/** The writes by grid row, each row's new texts by column index; unknown columns left out. */
function writesByRow(page: EditedPage, writes: readonly CellWrite[]) {
  const byRow = new Map<number, Map<number, string>>();
  for (const write of writes) {
    const column = page.columns.indexOf(write.column);
    if (column < 0 || write.row < 0) continue;
    let cells = byRow.get(write.row);
    if (!cells) byRow.set(write.row, (cells = new Map()));
    cells.set(column, write.value);
  }
  return byRow;
}

/** Adds the update of a row's changed cells to `group`; nothing when no text changes. */
function replaceCells(
  page: EditedPage,
  row: number,
  changes: ReadonlyMap<number, string>,
  shown: readonly string[],
  group: Group,
): void {
  const before = page.needRow(row);
  const cells = [...before.cells];
  let changed = false;
  for (const [column, value] of changes) {
    if ((cells[column] ?? '') !== value) {
      cells[column] = value;
      changed = true;
    }
  }
  if (!changed) return;
  const after = { ...before, cells };
  const values = valuesOf(page, after, shown);
  group.statements.push(
    after.id > 0
      ? updateById(page.table, values, after.id)
      : updateByOrdinal(page.table, values, after.ordinal),
  );
  group.operations.push({ kind: 'replace', index: row, before, after });
}

/** Adds `count` rows after the last one, with the texts written to them, to `group`. */
function appendRows(
  page: EditedPage,
  byRow: ReadonlyMap<number, ReadonlyMap<number, string>>,
  count: number,
  shown: readonly string[],
  group: Group,
): void {
  const length = page.length;
  const rows = page.newRows(length - 1, 'below', count, (i) => {
    const changes = byRow.get(length + i);
    return page.columns.map((_, column) => changes?.get(column) ?? '');
  });
  for (const row of rows) {
    group.statements.push(insertWithValues(page.table, valuesOf(page, row, shown), row.ordinal));
  }
  group.operations.push({ kind: 'insert', index: length, rows });
}

/** A row's texts in the shown columns the page was loaded with: what a statement writes. */
function valuesOf(page: EditedPage, row: GridRow, shown: readonly string[]): RowValues {
  const columns = shown.filter((origin) => page.columns.includes(origin));
  return {
    columns,
    values: columns.map((origin) => row.cells[page.columns.indexOf(origin)] ?? ''),
  };
}
