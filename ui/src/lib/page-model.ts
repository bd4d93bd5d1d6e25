import {
  deleteById,
  deleteByOrdinal,
  insertEmpty,
  insertWithValues,
  updateById,
  updateByOrdinal,
} from './edit-statements';
import { gapSides, type GapPage, type Room, type Side } from './insert-gap';
import { ordinalsWithin } from './insert-ordinals';
import { RowSequence, type Run } from './row-sequence';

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
  | { kind: 'remove'; index: number; count: number; runs?: Run<GridRow>[] };

/** The statements of one user action and how to take the action back on screen. */
export interface ChangeGroup {
  readonly statements: readonly string[];
  readonly operations: readonly Operation[];
}

/** Where a page sits in its sheet, as it was loaded. */
export interface PagePlace {
  /** Sheet rows before the page's first row. */
  offset: number;
  /** Live rows of the sheet. */
  total: number;
  /** The page shows the sheet's own order (no sort, no filter): grid neighbours are sheet ones. */
  inSheetOrder: boolean;
}

/**
 * The ordinals of the rows on either side of an insertion leave no room for them: storing them
 * would give rows equal ordinals and change their order. Nothing was recorded.
 */
export class NoRoomError extends Error {
  constructor() {
    super(
      'ここには行を追加できません。前後の行の間に、新しい行の並び順を表す値の余地がありません。',
    );
    this.name = 'NoRoomError';
  }
}

/** Rows fetched at a time; a page's rows are fetched in blocks of this many as they come into view. */
export const BLOCK_ROWS = 256;

/**
 * The rows of a page and the edits made to them since it was loaded: the rows as shown, the
 * statements that will make the table match, and the undo and redo steps.
 *
 * A page can hold any number of rows (every row of the sheet for "全て"); the stored rows are
 * fetched in blocks as they are needed and dropped again when far from view, so only the page's
 * length is known from the start. A row not fetched yet reads as undefined. Edits, insertions and
 * deletions need the rows they touch (and their neighbours, for ordinals): `missingBlocks` names
 * what to fetch first.
 *
 * A row inserted or appended here goes strictly between the stored ordinals of the row it is
 * inserted next to and the row on its other side in the sheet's own order (`ordinal`, then `id`),
 * whichever page, sort or filter shows them: the grid's neighbour where the grid shows that
 * order, else the stored row next to it by position, read from the sheet (`neighbourPositions`
 * names them, `putNeighbour` hands them over), and closer still any row inserted here and not
 * applied yet that lies between them.
 */
export class PageModel {
  private readonly sequence: RowSequence<GridRow>;
  /** Fetched stored rows by block; a block's rows sit at their base index modulo the block size. */
  private readonly blocks = new Map<number, GridRow[]>();
  /** Stored rows as edited here, by base index; they win over the fetched ones. */
  private readonly edited = new Map<number, GridRow>();
  private readonly undoSteps: ChangeGroup[] = [];
  private readonly redoSteps: ChangeGroup[] = [];
  private nextTemporaryId = -1;
  /** Stored ordinals of sheet rows by position, read for insertions; null: no row there. */
  private readonly neighbours = new Map<number, number | null>();
  /** The bounds each row inserted here went between, by its temporary id. */
  private readonly rooms = new Map<number, Room>();
  readonly place: PagePlace;

  constructor(
    readonly table: string,
    /** Origins of the columns the page was loaded with, in the order of each row's cells. */
    readonly columns: readonly string[],
    /** How many stored rows the page holds. */
    readonly baseCount: number,
    /** Where the page sits; by default it is the whole sheet in its own order. */
    place: Partial<PagePlace> = {},
    readonly blockSize: number = BLOCK_ROWS,
  ) {
    this.sequence = new RowSequence(baseCount);
    this.place = { offset: 0, total: baseCount, inSheetOrder: true, ...place };
  }

  /** A page whose rows are all given at once. */
  static withRows(
    table: string,
    columns: readonly string[],
    page: PageData,
    place: Partial<PagePlace> = {},
  ): PageModel {
    const model = new PageModel(table, columns, page.data.length, place);
    model.putRows(0, page);
    return model;
  }

  /** The number of rows shown. */
  get length(): number {
    return this.sequence.length;
  }

  /** The row shown at `index`; undefined past the end or while its block is not fetched. */
  row(index: number): GridRow | undefined {
    const place = this.sequence.place(index);
    if (!place) return undefined;
    return place.kind === 'rows' ? place.row : this.storedRow(place.base);
  }

  cell(row: number, column: string): string | null {
    const index = this.columns.indexOf(column);
    return index < 0 ? null : (this.row(row)?.cells[index] ?? null);
  }

  /** The base index of the stored row shown at `index`, or null for a row of the grid's own. */
  baseAt(index: number): number | null {
    return this.sequence.baseAt(index);
  }

  /** The runs of stored and own rows in the order shown, for a search over the whole page. */
  forEachRun(visit: (run: Run<GridRow>, first: number) => void): void {
    this.sequence.forEachRun(visit);
  }

  /** The stored row at a base index as edited here, or as fetched; undefined when not fetched. */
  storedRow(base: number): GridRow | undefined {
    return (
      this.edited.get(base) ??
      this.blocks.get(Math.floor(base / this.blockSize))?.[base % this.blockSize]
    );
  }

  /** The base indexes of the stored rows edited here, ascending. */
  editedBases(): number[] {
    return [...this.edited.keys()].sort((a, b) => a - b);
  }

  /** Whether the stored row at `base` was edited here. */
  isEdited(base: number): boolean {
    return this.edited.has(base);
  }

  /** The base indexes [from, to) spanning the stored rows shown in the grid rows [first, last]. */
  baseSpan(first: number, last: number): { from: number; to: number } {
    return this.sequence.baseSpan(first, last);
  }

  /** The blocks holding the stored rows shown in the grid rows [first, last] that are not fetched. */
  missingBlocks(first: number, last: number): number[] {
    return this.blocksOf(first, last).filter((block) => !this.blocks.has(block));
  }

  /** Every block of the stored rows shown in the grid rows [first, last], held or not. */
  blocksOf(first: number, last: number): number[] {
    const { from, to } = this.baseSpan(first, last);
    const blocks: number[] = [];
    if (to <= from) return blocks;
    for (let block = Math.floor(from / this.blockSize); block * this.blockSize < to; block++) {
      blocks.push(block);
    }
    return blocks;
  }

  /** The base rows [from, to) of a block, clipped to the page. */
  blockSpan(block: number): { from: number; to: number } {
    const from = block * this.blockSize;
    return { from, to: Math.min(this.baseCount, from + this.blockSize) };
  }

  /** Whether every stored row of the page is fetched. */
  get complete(): boolean {
    return this.blocks.size >= Math.ceil(this.baseCount / this.blockSize);
  }

  /** The fetched blocks. */
  heldBlocks(): number[] {
    return [...this.blocks.keys()];
  }

  /** Puts fetched stored rows in place, from base index `start` on. */
  putRows(start: number, page: PageData): void {
    page.data.forEach((cells, i) => {
      const base = start + i;
      const block = Math.floor(base / this.blockSize);
      let rows = this.blocks.get(block);
      if (!rows) this.blocks.set(block, (rows = []));
      rows[base % this.blockSize] = {
        cells,
        id: page.ids[i],
        position: page.ordinals[i] ?? null,
        ordinal: page.storedOrdinals[i] ?? page.ordinals[i] ?? 0,
      };
    });
  }

  /**
   * The sheet positions of stored rows whose ordinals rows inserted below or above the grid row
   * `index` (appended rows: below the last one) need and that are not known yet.
   */
  neighbourPositions(index: number, where: 'above' | 'below'): number[] {
    const { low, high } = gapSides(this.gapPage(), index, where);
    return [low, high].flatMap((side) =>
      side.kind === 'position' && !this.neighbours.has(side.position) ? [side.position] : [],
    );
  }

  /** The stored ordinal of the sheet row at `position`, as read; null when there is none. */
  putNeighbour(position: number, ordinal: number | null): void {
    this.neighbours.set(position, ordinal);
  }

  /** Lets go of fetched blocks (rows edited here are kept apart and stay). */
  dropBlocks(blocks: Iterable<number>): void {
    for (const block of blocks) this.blocks.delete(block);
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
    const length = this.length;
    let end = 0;
    for (const row of byRow.keys()) end = Math.max(end, row + 1);
    const appendedCount = Math.max(0, end - length);
    const appendedRoom = appendedCount > 0 ? this.gapAt(length - 1, 'below') : null;
    const appendedOrdinals = appendedRoom ? this.ordinalsIn(appendedRoom, appendedCount) : [];

    for (const row of [...byRow.keys()].sort((a, b) => a - b)) {
      const changes = byRow.get(row)!;
      if (row < length) {
        const before = this.needRow(row);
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
        const changes = byRow.get(length + i);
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
        this.rooms.set(added.id, appendedRoom!);
      }
      operations.push({ kind: 'insert', index: length, rows: appended });
    }
    if (operations.length === 0) return false;
    this.record({ statements, operations });
    return true;
  }

  /**
   * Inserts as many empty rows as the range [top, bottom] holds, above its top row or below its
   * bottom row, with ordinals between the neighbours' in the sheet (see `neighbourPositions`).
   * Throws NoRoomError, recording nothing, when the neighbours leave no room.
   */
  insertRows(top: number, bottom: number, where: 'above' | 'below'): void {
    const count = bottom - top + 1;
    if (count <= 0) return;
    const length = this.length;
    const anchor = where === 'above' ? top : bottom;
    const index = length === 0 ? 0 : Math.min(anchor, length - 1) + (where === 'below' ? 1 : 0);
    const room = this.gapAt(anchor, where);
    const ordinals = this.ordinalsIn(room, count);
    const rows = ordinals.map((ordinal) => ({
      cells: this.columns.map(() => null),
      id: this.nextTemporaryId--,
      position: null,
      ordinal,
    }));
    for (const row of rows) this.rooms.set(row.id, room);
    this.record({
      statements: ordinals.map((ordinal) => insertEmpty(this.table, ordinal)),
      operations: [{ kind: 'insert', index, rows }],
    });
  }

  /** Deletes the rows [top, bottom]; `now` is the deletion time in Unix seconds. */
  deleteRows(top: number, bottom: number, now: number): void {
    const first = Math.max(0, top);
    const last = Math.min(bottom, this.length - 1);
    if (last < first) return;
    const statements: string[] = [];
    for (let index = first; index <= last; index++) {
      const row = this.needRow(index);
      statements.push(
        row.id > 0
          ? deleteById(this.table, row.id, now)
          : deleteByOrdinal(this.table, row.ordinal, now),
      );
    }
    this.record({
      statements,
      operations: [{ kind: 'remove', index: first, count: last - first + 1 }],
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
        this.setRow(operation.index, operation.after);
        break;
      case 'insert':
        this.sequence.insert(operation.index, operation.rows);
        break;
      case 'remove':
        operation.runs = this.sequence.remove(operation.index, operation.count);
        break;
    }
  }

  private revert(operation: Operation): void {
    switch (operation.kind) {
      case 'replace':
        this.setRow(operation.index, operation.before);
        break;
      case 'insert':
        this.sequence.remove(operation.index, operation.rows.length);
        break;
      case 'remove':
        this.sequence.restore(operation.index, operation.runs ?? []);
        break;
    }
  }

  private setRow(index: number, row: GridRow): void {
    const base = this.sequence.baseAt(index);
    if (base === null) this.sequence.replaceOwn(index, row);
    else this.edited.set(base, row);
  }

  /** A row an edit needs; the caller fetched its block first. */
  private needRow(index: number): GridRow {
    const row = this.row(index);
    if (!row) throw new Error(`row ${index} of the page is not fetched`);
    return row;
  }

  private gapPage(): GapPage {
    return {
      length: this.length,
      ...this.place,
      baseCount: this.baseCount,
      row: (index) => this.needRow(index),
      roomOf: (row) => {
        const room = this.rooms.get(row.id);
        if (!room) throw new Error(`row ${row.id} has no room recorded`);
        return room;
      },
    };
  }

  /**
   * The bounds rows inserted below or above the grid row `index` go between: the neighbours in
   * the sheet, narrowed by rows inserted here (not applied) that lie between them. Their grid
   * places tell nothing on a sorted or filtered page, so they are all looked at.
   */
  private gapAt(index: number, where: 'above' | 'below'): Room {
    const sides = gapSides(this.gapPage(), index, where);
    let high = this.resolve(sides.high);
    const knownLow = this.resolve(sides.low);
    // Rows go after 0 when nothing precedes them, as the sheet's own ordinals start above it.
    let low = knownLow ?? (high === null || high > 0 ? 0 : high - 1);
    if (sides.anchor === null) return { low, high };
    this.sequence.forEachRun((run) => {
      if (run.kind !== 'rows') return;
      for (const { ordinal } of run.rows) {
        if (ordinal <= low || (high !== null && ordinal >= high)) continue;
        if (sides.anchor === 'low') high = ordinal;
        else low = ordinal;
      }
    });
    return { low, high };
  }

  private resolve(side: Side): number | null {
    switch (side.kind) {
      case 'ordinal':
        return side.ordinal;
      case 'edge':
        return null;
      case 'position': {
        const ordinal = this.neighbours.get(side.position);
        if (ordinal === undefined) throw new Error(`the row at ${side.position} is not read`);
        return ordinal;
      }
    }
  }

  private ordinalsIn(room: Room, count: number): number[] {
    const ordinals = ordinalsWithin(room.low, room.high, count);
    if (!ordinals) throw new NoRoomError();
    return ordinals;
  }

  private valuesOf(row: GridRow, shown: readonly string[]) {
    const columns = shown.filter((origin) => this.columns.includes(origin));
    return {
      columns,
      values: columns.map((origin) => row.cells[this.columns.indexOf(origin)] ?? ''),
    };
  }
}
