/** Rows fetched at a time; a page's rows are fetched in blocks of this many as they come into view. */
export const BLOCK_ROWS = 256;

/**
 * The fetched stored rows of a page, kept by block. A row is known by its base index, its place
 * among the page's stored rows as loaded; block b holds the base rows [b × size, (b + 1) × size),
 * clipped to the page. Blocks come and go as the view moves: a row of a block not held reads as
 * undefined.
 */
export class RowBlocks<Row> {
  private readonly blocks = new Map<number, Row[]>();

  constructor(
    /** How many stored rows the page holds. */
    readonly count: number,
    readonly size: number = BLOCK_ROWS,
  ) {}

  /** The block a base row belongs to. */
  blockOf(base: number): number {
    return Math.floor(base / this.size);
  }

  /** The fetched row at a base index; undefined while its block is not held. */
  get(base: number): Row | undefined {
    return this.blocks.get(this.blockOf(base))?.[base % this.size];
  }

  /** Puts a fetched row in place; its block is held from now on. */
  put(base: number, row: Row): void {
    const block = this.blockOf(base);
    let rows = this.blocks.get(block);
    if (!rows) this.blocks.set(block, (rows = []));
    rows[base % this.size] = row;
  }

  /** Every block of the base rows [from, to), held or not. */
  blocksOf(from: number, to: number): number[] {
    const blocks: number[] = [];
    if (to <= from) return blocks;
    for (let block = this.blockOf(from); block * this.size < to; block++) blocks.push(block);
    return blocks;
  }

  /** The blocks of the base rows [from, to) that are not held. */
  missing(from: number, to: number): number[] {
    return this.blocksOf(from, to).filter((block) => !this.blocks.has(block));
  }

  /** The base rows [from, to) of a block, clipped to the page. */
  span(block: number): { from: number; to: number } {
    const from = block * this.size;
    return { from, to: Math.min(this.count, from + this.size) };
  }

  /** The held blocks. */
  held(): number[] {
    return [...this.blocks.keys()];
  }

  /** Lets go of blocks. */
  drop(blocks: Iterable<number>): void {
    for (const block of blocks) this.blocks.delete(block);
  }

  /** Whether every block of the page is held. */
  get complete(): boolean {
    return this.blocks.size >= Math.ceil(this.count / this.size);
  }
}
