import type { FilterCondition, SelectArgs, SelectReply, SortArgument } from '../bridge/commands';
import { blockRuns, blocksToDrop } from './page-blocks';
import type { PageData, PageModel } from './page-model';

/** What every select of one loaded page carries: the page is read with these until reloaded. */
export interface PageSource {
  model: PageModel;
  table: string;
  order: SortArgument;
  filters: readonly FilterCondition[];
  /** The sheet row where the page starts. */
  offset: number;
}

/** The backend's page query (`invoke_select`). */
export type Select = (args: SelectArgs) => Promise<SelectReply>;

/** Blocks held at most per page by default; far ones are dropped as the user scrolls. */
export const HELD_BLOCKS = 24;

export interface BlockFetcherOptions {
  select: Select;
  /** Blocks held at most per page. */
  held?: number;
  /** Rows of the page shown came in (what showed as loading now has its text). */
  onFetched?: () => void;
  /** Rows of the page shown could not be read: told once per page. */
  onFailed?: (error: unknown) => void;
  /** Shows the window busy while an action waits for rows; returns the end of it. */
  busy?: () => () => void;
}

/**
 * Runs `action` once the stored rows shown in the grid rows [first, last] are fetched (at once
 * when they are), and the sheet rows `neighbours` names (see PageModel.neighbourPositions) are
 * read; false when they could not be read or another page came meanwhile.
 */
export type WithRows = (
  first: number,
  last: number,
  action: (page: PageModel) => void,
  neighbours?: (page: PageModel) => number[],
) => Promise<boolean>;

/**
 * Fetches the stored rows of the page shown, a block at a time, through `select`. A block on its
 * way is asked for once, whoever needs it; blocks an action waits for stay until it ran; far
 * blocks are let go once more than `held` are held (the first one always stays: the advanced
 * settings read the first row's names from it). An answer for a page no longer shown changes
 * nothing but that page's own model.
 */
export class BlockFetcher {
  private current: PageSource | null = null;
  /** Blocks being fetched for the current page, each settling when its rows are in. */
  private inFlight = new Map<number, Promise<boolean>>();
  /** Blocks an action waits for, by how many wait for them. */
  private pinned = new Map<number, number>();
  /** The block of the rows in view, from which far blocks are counted. */
  private near = 0;
  private failureTold: PageSource | null = null;

  constructor(private readonly options: BlockFetcherOptions) {}

  /** The page shown, as it was loaded. */
  get source(): PageSource | null {
    return this.current;
  }

  /** Another page is shown: what was on its way or waited for belongs to the old one. */
  setSource(source: PageSource): void {
    this.current = source;
    this.inFlight = new Map();
    this.pinned = new Map();
  }

  /** The grid shows the rows [first, last]: fetches what they lack. */
  show(first: number, last: number): void {
    const source = this.current;
    if (!source) return;
    const { model: page } = source;
    const base = page.baseAt(Math.min(Math.max(0, first), page.length - 1));
    if (base !== null) this.near = Math.floor(base / page.blockSize);
    const missing = page.missingBlocks(first, last);
    if (missing.length > 0) void this.fetch(source, missing);
  }

  /** Reads the blocks of `source` not held or on their way; resolves with whether all came. */
  fetch(source: PageSource, blocks: readonly number[]): Promise<boolean> {
    const waits: Promise<boolean>[] = [];
    const wanted = blocks.filter((block) => {
      const pending = this.inFlight.get(block);
      if (pending) waits.push(pending);
      return !pending;
    });
    for (const { first, count } of blockRuns(wanted)) {
      const settled = this.fetchRun(source, first, count).finally(() => {
        for (let block = first; block < first + count; block++) {
          if (this.inFlight.get(block) === settled) this.inFlight.delete(block);
        }
      });
      for (let block = first; block < first + count; block++) this.inFlight.set(block, settled);
      waits.push(settled);
    }
    return Promise.all(waits).then((results) => results.every(Boolean));
  }

  /** See `WithRows`. */
  async withRows(
    first: number,
    last: number,
    action: (page: PageModel) => void,
    neighbours?: (page: PageModel) => number[],
  ): Promise<boolean> {
    const source = this.current;
    if (!source) return false;
    const { model: page } = source;
    const missing = page.missingBlocks(first, last);
    const ready = () =>
      this.current?.model === page && page.missingBlocks(first, last).length === 0;
    if (missing.length === 0 && (!neighbours || neighbours(page).length === 0)) {
      action(page);
      return true;
    }
    // Every block of the rows stays until the action ran, also those held already: reading the
    // neighbours takes a moment, in which scrolling may drop far blocks.
    const blocks = page.blocksOf(first, last);
    this.pin(blocks, 1);
    try {
      if (missing.length > 0) {
        const end = this.busy();
        const fetched = await this.fetch(source, missing).finally(end);
        // Rows dropped meanwhile (another page loaded) or never read: the action cannot run.
        if (!fetched || !ready()) return false;
      }
      if (neighbours && !(await this.readNeighbours(source, neighbours))) return false;
      if (!ready()) return false;
      action(page);
      return true;
    } finally {
      this.pin(blocks, -1);
    }
  }

  /**
   * The texts of the columns `origins` in the grid rows [first, last], reading the rows not held
   * from the backend without keeping them (a selection of a whole column of a million rows must
   * not hold every column of every row). Null when they could not be read or the page changed.
   */
  async readCells(
    first: number,
    last: number,
    origins: readonly string[],
  ): Promise<((row: number, origin: string) => string | null) | null> {
    const source = this.current;
    if (!source) return null;
    const { model: page } = source;
    const held = (row: number, origin: string) => page.cell(row, origin);
    if (page.missingBlocks(first, last).length === 0) return held;
    const { from, to } = page.baseSpan(first, last);
    let data: PageData['data'];
    try {
      ({ data } = await this.selectRows(source, origins, from, to - from));
    } catch (error) {
      console.error('セル取得エラー:', error);
      return null;
    }
    if (this.current?.model !== page) return null;
    return (row: number, origin: string) => {
      const base = page.baseAt(row);
      if (base === null || page.storedRow(base)) return held(row, origin);
      return data[base - from]?.[origins.indexOf(origin)] ?? null;
    };
  }

  /** One select for the neighbouring blocks [first, first + count); resolves with whether it came. */
  private async fetchRun(source: PageSource, first: number, count: number): Promise<boolean> {
    const { model: page } = source;
    const from = page.blockSpan(first).from;
    const to = page.blockSpan(first + count - 1).to;
    let reply: PageData;
    try {
      reply = await this.selectRows(source, page.columns, from, to - from);
    } catch (error) {
      console.error('ブロック取得エラー:', error);
      // One notice per page: scrolling on would repeat the same failure many times.
      if (this.current === source && this.failureTold !== source) {
        this.failureTold = source;
        this.options.onFailed?.(error);
      }
      return false;
    }
    page.putRows(from, reply);
    if (this.current !== source) return true;
    const keep = new Set([0, ...this.pinned.keys()]);
    const held = this.options.held ?? HELD_BLOCKS;
    page.dropBlocks(blocksToDrop(page.heldBlocks(), this.near, held, keep));
    this.options.onFetched?.();
    return true;
  }

  /** Reads the stored ordinals of the sheet rows `neighbours` asks for, until it asks no more. */
  private async readNeighbours(
    source: PageSource,
    neighbours: (page: PageModel) => number[],
  ): Promise<boolean> {
    const { model: page } = source;
    // Each round reads what the page as it is now lacks; a second round is only needed when an
    // edit made meanwhile moved the place.
    for (let round = 0; round < 3; round++) {
      if (this.current?.model !== page) return false;
      const positions = neighbours(page);
      if (positions.length === 0) return true;
      const end = this.busy();
      try {
        for (const position of positions) {
          const reply = await this.selectNeighbour(source, position);
          page.putNeighbour(position, reply.data.length > 0 ? reply.storedOrdinals[0] : null);
        }
      } catch (error) {
        console.error('前後の行の取得エラー:', error);
        return false;
      } finally {
        end();
      }
    }
    return false;
  }

  /** `limit` stored rows of the page from its base index `from`, with its sort and filters. */
  private selectRows(source: PageSource, columns: readonly string[], from: number, limit: number) {
    return this.options.select({
      table: source.table,
      columns,
      order: source.order,
      filters: source.filters,
      offset: source.offset + from,
      limit,
    });
  }

  /**
   * The stored row at sheet position `position` in the sheet's own order (no sort, no filter),
   * whatever the page shows: a neighbour of rows inserted next to it.
   */
  private selectNeighbour(source: PageSource, position: number) {
    return this.options.select({
      table: source.table,
      columns: [source.model.columns[0]],
      order: {},
      filters: [],
      offset: position - 1,
      limit: 1,
    });
  }

  private busy(): () => void {
    return this.options.busy?.() ?? (() => {});
  }

  private pin(blocks: readonly number[], change: 1 | -1): void {
    for (const block of blocks) {
      const count = (this.pinned.get(block) ?? 0) + change;
      if (count > 0) this.pinned.set(block, count);
      else this.pinned.delete(block);
    }
  }
}
