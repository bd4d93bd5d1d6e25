// The SQL console's bookkeeping of its runs: what is asked of the backend, how results count, and
// which blocks of a result's rows the window holds. The rows themselves stay in the backend.
import type { ConsoleRowsArgs, ConsoleRunReply } from '../bridge/commands';

/** Rows of a result read in one request. */
export const RESULT_BLOCK_ROWS = 256;

/** Blocks of one result held at most; the farthest from the rows in view go first. */
export const HELD_RESULT_BLOCKS = 32;

/** One result tab: the backend's number of it, its column names and how many rows it has. */
export interface ConsoleResult {
  id: number;
  names: string[];
  /** Rows stored so far; every row once `done`. */
  rows: number;
  done: boolean;
}

export function resultFromRun(answer: ConsoleRunReply): ConsoleResult {
  return { id: answer.result, names: [...answer.columns], rows: answer.rows, done: answer.done };
}

/** "3行" and "2列" of a result's badges: data rows, and columns. */
export function resultCounts(result: ConsoleResult): { rows: number; columns: number } {
  return { rows: result.rows, columns: result.names.length };
}

/** "実行" runs only real text, and not while a run is waiting or reading. */
export function canRun(query: string, busy: boolean): boolean {
  return !busy && query.trim() !== '';
}

/** The backend's text for a statement the console stopped. */
export function wasStopped(error: string): boolean {
  return error === 'interrupted';
}

/** The tab shown once the result tab at `removed` is gone: the editor in its place, the same tab
 *  otherwise (one place to the left when it followed the removed one). */
export function tabAfterRemoval(current: 'editor' | number, removed: number): 'editor' | number {
  if (current === removed) return 'editor';
  return typeof current === 'number' && current > removed ? current - 1 : current;
}

/** A run's time in whole milliseconds, never shown as 0 (which means no run). */
export function elapsedSince(start: number, now: number): number {
  return Math.max(1, Math.round(now - start));
}

export interface ResultSort {
  /** The column's place in the result. */
  column: number;
  direction: 'asc' | 'desc';
}

/** A header click: the same column again turns an ascending sort round, another sorts up. */
export function nextSort(current: ResultSort | null, column: number): ResultSort {
  return current?.column === column && current.direction === 'asc'
    ? { column, direction: 'desc' }
    : { column, direction: 'asc' };
}

/** The arguments of invoke_console_rows for `limit` rows from `offset` on, in `sort`'s order. */
export function rowsArgs(
  result: number,
  offset: number,
  limit: number,
  sort: ResultSort | null,
): ConsoleRowsArgs {
  return sort
    ? { result, offset, limit, sortColumn: sort.column, descending: sort.direction === 'desc' }
    : { result, offset, limit };
}

/** The key of an edited cell: edits go with their row, wherever a sort puts it. */
export function editKey(id: number, column: number): string {
  return `${id}:${column}`;
}

interface Block {
  data: string[][];
  ids: number[];
}

/**
 * The blocks of one result's rows that the window holds, in one order (the statement's, or a
 * sort's). A block read while the statement was still running may hold fewer rows than it has by
 * now; it counts as missing until read again.
 */
export class ResultBlocks {
  private readonly blocks = new Map<number, Block>();

  constructor(readonly blockSize = RESULT_BLOCK_ROWS) {}

  blockOf(row: number): number {
    return Math.floor(row / this.blockSize);
  }

  /** The blocks of the rows [first, last] not held in full, for a result of `length` rows. */
  missing(first: number, last: number, length: number): number[] {
    const from = Math.max(0, first);
    const to = Math.min(last, length - 1);
    const blocks: number[] = [];
    if (to < from) return blocks;
    for (let block = this.blockOf(from); block <= this.blockOf(to); block++) {
      const expected = Math.min(this.blockSize, length - block * this.blockSize);
      if ((this.blocks.get(block)?.ids.length ?? 0) < expected) blocks.push(block);
    }
    return blocks;
  }

  /** Rows read from `from` on (the start of a block), cut into their blocks. */
  put(from: number, data: readonly string[][], ids: readonly number[]) {
    for (let at = 0; at < data.length; at += this.blockSize) {
      this.blocks.set(this.blockOf(from + at), {
        data: data.slice(at, at + this.blockSize),
        ids: ids.slice(at, at + this.blockSize),
      });
    }
  }

  /** A held row's texts and its number in the statement's order, or null. */
  row(row: number): { cells: readonly string[]; id: number } | null {
    const block = this.blocks.get(this.blockOf(row));
    const at = row - this.blockOf(row) * this.blockSize;
    if (!block || at >= block.ids.length) return null;
    return { cells: block.data[at], id: block.ids[at] };
  }

  held(): number[] {
    return [...this.blocks.keys()];
  }

  drop(blocks: readonly number[]) {
    for (const block of blocks) this.blocks.delete(block);
  }
}
