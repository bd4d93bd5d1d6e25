import { EditJournal, type ChangeGroup, type Operation } from './edit-journal';
import { InsertionRooms, NoRoomError, ordinalsIn, type GapPage } from './insert-gap';
import { cellWrites, rowDeletion, rowInsertion, type EditedPage } from './page-edits';
import { BLOCK_ROWS, RowBlocks } from './row-blocks';
import { RowSequence, type Run } from './row-sequence';

export { BLOCK_ROWS, NoRoomError };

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
 * The rows of a page and the edits made to them since it was loaded: the rows as shown (stored
 * rows fetched in blocks, `RowBlocks`, in the order a `RowSequence` keeps, edited rows over
 * them), and the edits as an `EditJournal` of the change groups page-edits forms from the user's
 * actions, with their undo and redo steps.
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
  private readonly blocks: RowBlocks<GridRow>;
  /** Stored rows as edited here, by base index; they win over the fetched ones. */
  private readonly edited = new Map<number, GridRow>();
  private readonly journal = new EditJournal<GridRow>({
    perform: (operation) => this.perform(operation),
    revert: (operation) => this.revert(operation),
  });
  private nextTemporaryId = -1;
  private readonly rooms = new InsertionRooms();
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
    this.blocks = new RowBlocks(baseCount, blockSize);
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
    return this.edited.get(base) ?? this.blocks.get(base);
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
    const { from, to } = this.baseSpan(first, last);
    return this.blocks.missing(from, to);
  }

  /** Every block of the stored rows shown in the grid rows [first, last], held or not. */
  blocksOf(first: number, last: number): number[] {
    const { from, to } = this.baseSpan(first, last);
    return this.blocks.blocksOf(from, to);
  }

  /** The base rows [from, to) of a block, clipped to the page. */
  blockSpan(block: number): { from: number; to: number } {
    return this.blocks.span(block);
  }

  /** Whether every stored row of the page is fetched. */
  get complete(): boolean {
    return this.blocks.complete;
  }

  /** The fetched blocks. */
  heldBlocks(): number[] {
    return this.blocks.held();
  }

  /** Every stored row held now, as it was fetched (edits made here left out), block by block. */
  *fetchedRows(): Generator<GridRow> {
    for (const block of this.heldBlocks()) {
      const { from, to } = this.blockSpan(block);
      for (let base = from; base < to; base++) {
        const row = this.blocks.get(base);
        if (row) yield row;
      }
    }
  }

  /** Puts fetched stored rows in place, from base index `start` on. */
  putRows(start: number, page: PageData): void {
    page.data.forEach((cells, i) =>
      this.blocks.put(start + i, {
        cells,
        id: page.ids[i],
        position: page.ordinals[i] ?? null,
        ordinal: page.storedOrdinals[i] ?? page.ordinals[i] ?? 0,
      }),
    );
  }

  /**
   * The sheet positions of stored rows whose ordinals rows inserted below or above the grid row
   * `index` (appended rows: below the last one) need and that are not known yet.
   */
  neighbourPositions(index: number, where: 'above' | 'below'): number[] {
    return this.rooms.neighbourPositions(this.gapPage(), index, where);
  }

  /** The stored ordinal of the sheet row at `position`, as read; null when there is none. */
  putNeighbour(position: number, ordinal: number | null): void {
    this.rooms.putNeighbour(position, ordinal);
  }

  /** Lets go of fetched blocks (rows edited here are kept apart and stay). */
  dropBlocks(blocks: Iterable<number>): void {
    this.blocks.drop(blocks);
  }

  get canUndo(): boolean {
    return this.journal.canUndo;
  }

  get canRedo(): boolean {
    return this.journal.canRedo;
  }

  /** True while something is waiting to be applied. */
  get hasEdits(): boolean {
    return this.journal.hasEdits;
  }

  /** Every statement to send, oldest action first. */
  statements(): string[] {
    return this.journal.statements();
  }

  /**
   * Records cells written by the user (typing, clearing, cutting, pasting, filling). Writes to
   * rows past the last one append rows. `shown` is the origins of the visible columns in display
   * order: every statement writes the whole row in them. Returns false when nothing changed.
   */
  writeCells(writes: readonly CellWrite[], shown: readonly string[]): boolean {
    return this.record(cellWrites(this.actionView(), writes, shown));
  }

  /**
   * Inserts as many empty rows as the range [top, bottom] holds, above its top row or below its
   * bottom row, with ordinals between the neighbours' in the sheet (see `neighbourPositions`).
   * Throws NoRoomError, recording nothing, when the neighbours leave no room.
   */
  insertRows(top: number, bottom: number, where: 'above' | 'below'): void {
    this.record(rowInsertion(this.actionView(), top, bottom, where));
  }

  /** Deletes the rows [top, bottom]; `now` is the deletion time in Unix seconds. */
  deleteRows(top: number, bottom: number, now: number): void {
    this.record(rowDeletion(this.actionView(), top, bottom, now));
  }

  /** Drops the edit history once the table holds the edits; the rows stay as shown. */
  forgetEdits(): void {
    this.journal.forget();
  }

  /** Takes the last action back. Returns false when there is none. */
  undo(): boolean {
    return this.journal.undo();
  }

  /** Does the last undone action again. Returns false when there is none. */
  redo(): boolean {
    return this.journal.redo();
  }

  private record(group: ChangeGroup<GridRow> | null): boolean {
    if (!group) return false;
    this.journal.record(group);
    return true;
  }

  /** What an action sees of the page as it is now (see page-edits). */
  private actionView(): EditedPage {
    return {
      table: this.table,
      columns: this.columns,
      length: this.length,
      needRow: (index) => this.needRow(index),
      newRows: (index, where, count, cells) => {
        const room = this.rooms.roomAt(this.gapPage(), index, where);
        const rows = ordinalsIn(room, count).map((ordinal, i) => ({
          cells: cells(i),
          id: this.nextTemporaryId--,
          position: null,
          ordinal,
        }));
        for (const row of rows) this.rooms.keep(row, room);
        return rows;
      },
    };
  }

  private perform(operation: Operation<GridRow>): void {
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

  private revert(operation: Operation<GridRow>): void {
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
      roomOf: (row) => this.rooms.roomOf(row),
      forEachOwnRow: (visit) =>
        this.sequence.forEachRun((run) => {
          if (run.kind === 'rows') run.rows.forEach((row) => visit(row));
        }),
    };
  }
}
