import {
  deleteById,
  deleteByOrdinal,
  insertEmpty,
  insertWithValues,
  updateById,
  updateByOrdinal,
} from './edit-statements';
import { ordinalsAfter, ordinalsBetween } from './insert-ordinals';

/**
 * One row of the loaded page. Rows are replaced, never changed, so that an undo step can keep
 * the row as it was before an action and put it back.
 */
export interface GridRow {
  /** Cell texts in the order of the page's loaded columns; null where nothing was ever written. */
  readonly cells: readonly (string | null)[];
  /** The stored row's id, or a temporary negative id for a row inserted in the grid. */
  readonly id: number;
  /** The row's position in the sheet, shown in its header; null for a row not yet applied. */
  readonly position: number | null;
  /** The row's stored `ordinal`, or the one chosen for it when it was inserted here. */
  readonly ordinal: number;
}

/** What one select reply gives the grid. */
export interface PageData {
  data: readonly (readonly (string | null)[])[];
  ids: readonly number[];
  ordinals: readonly number[];
  storedOrdinals: readonly (number | null)[];
}

export interface CellWrite {
  row: number;
  /** The column's origin. */
  column: string;
  value: string;
}

type Operation =
  | { kind: 'replace'; index: number; before: GridRow; after: GridRow }
  | { kind: 'insert'; index: number; rows: readonly GridRow[] }
  | { kind: 'remove'; index: number; rows: readonly GridRow[] };

/** The statements of one user action and how to take the action back on screen. */
export interface ChangeGroup {
  readonly statements: readonly string[];
  readonly operations: readonly Operation[];
}

/**
 * The rows of the loaded page with the edits made to them since it was loaded: the rows as shown,
 * the statements that will make the table match, and the undo and redo steps.
 *
 * Ordinals the page cannot take from two neighbours are chosen here:
 * - above the first row: between the row before the page (`ordinalBeforePage`, 0 on the first
 *   page) and the first row;
 * - rows the grid appends itself (a paste past the last row, a value typed into the blank row of
 *   an empty page), rows inserted below the last row and rows inserted on an empty page: after
 *   the last row, below the next whole number, so they stay ahead of the next page's rows, which
 *   usually sit on whole numbers.
 * All of them are positive as long as the sheet's own ordinals are.
 */
export class PageModel {
  readonly rows: GridRow[];
  private readonly undoSteps: ChangeGroup[] = [];
  private readonly redoSteps: ChangeGroup[] = [];
  private nextTemporaryId = -1;

  constructor(
    readonly table: string,
    /** Origins of the columns the page was loaded with, in the order of each row's cells. */
    readonly columns: readonly string[],
    page: PageData,
    /** The stored ordinal of the row just before the page; 0 when the page starts the sheet. */
    public ordinalBeforePage: number = 0,
  ) {
    this.rows = page.data.map((cells, i) => ({
      cells,
      id: page.ids[i],
      position: page.ordinals[i] ?? null,
      ordinal: page.storedOrdinals[i] ?? page.ordinals[i] ?? 0,
    }));
  }

  get canUndo(): boolean {
    return this.undoSteps.length > 0;
  }

  get canRedo(): boolean {
    return this.redoSteps.length > 0;
  }

  /** True while something is waiting to be applied. */
  get hasEdits(): boolean {
    return this.undoSteps.length > 0;
  }

  /** Every statement to send, oldest action first. */
  statements(): string[] {
    return this.undoSteps.flatMap((group) => group.statements);
  }

  cell(row: number, column: string): string | null {
    const index = this.columns.indexOf(column);
    return index < 0 ? null : (this.rows[row]?.cells[index] ?? null);
  }

  /**
   * Records cells written by the user (typing, clearing, cutting, pasting, filling). Writes to
   * rows past the last one append rows. `shown` is the origins of the visible columns in display
   * order: every statement writes the whole row in them. Returns false when nothing changed.
   */
  writeCells(writes: readonly CellWrite[], shown: readonly string[]): boolean {
    const byRow = new Map<number, Map<number, string>>();
    for (const write of writes) {
      const column = this.columns.indexOf(write.column);
      if (column < 0 || write.row < 0) continue;
      let cells = byRow.get(write.row);
      if (!cells) byRow.set(write.row, (cells = new Map()));
      cells.set(column, write.value);
    }

    const statements: string[] = [];
    const operations: Operation[] = [];
    const appended: GridRow[] = [];
    let end = 0;
    for (const row of byRow.keys()) end = Math.max(end, row + 1);
    const appendedCount = Math.max(0, end - this.rows.length);
    const appendedOrdinals = ordinalsAfter(this.lastOrdinal(), appendedCount);

    for (const row of [...byRow.keys()].sort((a, b) => a - b)) {
      const changes = byRow.get(row)!;
      if (row < this.rows.length) {
        const before = this.rows[row];
        const cells = [...before.cells];
        let changed = false;
        for (const [column, value] of changes) {
          if ((cells[column] ?? '') !== value) {
            cells[column] = value;
            changed = true;
          }
        }
        if (!changed) continue;
        const after = { ...before, cells };
        const values = this.valuesOf(after, shown);
        statements.push(
          after.id > 0
            ? updateById(this.table, values, after.id)
            : updateByOrdinal(this.table, values, after.ordinal),
        );
        operations.push({ kind: 'replace', index: row, before, after });
      }
    }
    if (appendedCount > 0) {
      for (let i = 0; i < appendedCount; i++) {
        const changes = byRow.get(this.rows.length + i);
        const cells: (string | null)[] = this.columns.map(
          (_, column) => changes?.get(column) ?? '',
        );
        const added: GridRow = {
          cells,
          id: this.nextTemporaryId--,
          position: null,
          ordinal: appendedOrdinals[i],
        };
        statements.push(insertWithValues(this.table, this.valuesOf(added, shown), added.ordinal));
        appended.push(added);
      }
      operations.push({ kind: 'insert', index: this.rows.length, rows: appended });
    }
    if (operations.length === 0) return false;
    this.record({ statements, operations });
    return true;
  }

  /**
   * Inserts as many empty rows as the range [top, bottom] holds, above its top row or below its
   * bottom row, with ordinals between the neighbours'.
   */
  insertRows(top: number, bottom: number, where: 'above' | 'below'): void {
    const count = bottom - top + 1;
    if (count <= 0) return;
    let index: number;
    let ordinals: number[];
    if (this.rows.length === 0) {
      index = 0;
      ordinals = ordinalsAfter(this.ordinalBeforePage, count);
    } else if (where === 'above') {
      index = Math.min(top, this.rows.length - 1);
      const upper = index > 0 ? this.rows[index - 1].ordinal : this.ordinalBeforePage;
      ordinals = ordinalsBetween(upper, this.rows[index].ordinal, count);
    } else {
      const last = Math.min(bottom, this.rows.length - 1);
      index = last + 1;
      const upper = this.rows[last].ordinal;
      // Below the last row the bound is the next whole number, as for appended rows: one past the
      // last row's ordinal could land on the next page's first row when the last one is fractional.
      const lower =
        index < this.rows.length ? this.rows[index].ordinal : Math.floor(Math.abs(upper)) + 1;
      ordinals = ordinalsBetween(upper, lower, count);
    }
    const rows = ordinals.map((ordinal) => ({
      cells: this.columns.map(() => null),
      id: this.nextTemporaryId--,
      position: null,
      ordinal,
    }));
    this.record({
      statements: ordinals.map((ordinal) => insertEmpty(this.table, ordinal)),
      operations: [{ kind: 'insert', index, rows }],
    });
  }

  /** Deletes the rows [top, bottom]; `now` is the deletion time in Unix seconds. */
  deleteRows(top: number, bottom: number, now: number): void {
    const first = Math.max(0, top);
    const last = Math.min(bottom, this.rows.length - 1);
    if (last < first) return;
    const rows = this.rows.slice(first, last + 1);
    this.record({
      statements: rows.map((row) =>
        row.id > 0
          ? deleteById(this.table, row.id, now)
          : deleteByOrdinal(this.table, row.ordinal, now),
      ),
      operations: [{ kind: 'remove', index: first, rows }],
    });
  }

  /** Drops the edit history once the table holds the edits; the rows stay as shown. */
  forgetEdits(): void {
    this.undoSteps.length = 0;
    this.redoSteps.length = 0;
  }

  /** Takes the last action back. Returns false when there is none. */
  undo(): boolean {
    const group = this.undoSteps.pop();
    if (!group) return false;
    for (const operation of [...group.operations].reverse()) this.revert(operation);
    this.redoSteps.push(group);
    return true;
  }

  /** Does the last undone action again. Returns false when there is none. */
  redo(): boolean {
    const group = this.redoSteps.pop();
    if (!group) return false;
    for (const operation of group.operations) this.perform(operation);
    this.undoSteps.push(group);
    return true;
  }

  private record(group: ChangeGroup): void {
    for (const operation of group.operations) this.perform(operation);
    this.undoSteps.push(group);
    this.redoSteps.length = 0;
  }

  private perform(operation: Operation): void {
    switch (operation.kind) {
      case 'replace':
        this.rows[operation.index] = operation.after;
        break;
      case 'insert':
        insertAll(this.rows, operation.index, operation.rows);
        break;
      case 'remove':
        this.rows.splice(operation.index, operation.rows.length);
        break;
    }
  }

  private revert(operation: Operation): void {
    switch (operation.kind) {
      case 'replace':
        this.rows[operation.index] = operation.before;
        break;
      case 'insert':
        this.rows.splice(operation.index, operation.rows.length);
        break;
      case 'remove':
        insertAll(this.rows, operation.index, operation.rows);
        break;
    }
  }

  private lastOrdinal(): number {
    return this.rows.length > 0 ? this.rows[this.rows.length - 1].ordinal : this.ordinalBeforePage;
  }

  private valuesOf(row: GridRow, shown: readonly string[]) {
    const columns = shown.filter((origin) => this.columns.includes(origin));
    return {
      columns,
      values: columns.map((origin) => row.cells[this.columns.indexOf(origin)] ?? ''),
    };
  }
}

/** Inserts without spreading, which fails for very long lists. */
function insertAll<T>(list: T[], index: number, items: readonly T[]): void {
  const tail = list.splice(index);
  for (const item of items) list.push(item);
  for (const item of tail) list.push(item);
}
