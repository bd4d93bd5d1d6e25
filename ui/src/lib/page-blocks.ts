/**
 * Block arithmetic of a lazily fetched page: which stored rows one select brings, and which
 * fetched blocks to let go of when too many are held.
 */

/** Runs of neighbouring blocks, so that each run is fetched with one select. */
export function blockRuns(blocks: readonly number[]): { first: number; count: number }[] {
  const sorted = [...new Set(blocks)].sort((a, b) => a - b);
  const runs: { first: number; count: number }[] = [];
  for (const block of sorted) {
    const last = runs[runs.length - 1];
    if (last && last.first + last.count === block) last.count++;
    else runs.push({ first: block, count: 1 });
  }
  return runs;
}

/**
 * The held blocks to drop so that at most `keep` stay: the farthest from `near` go first; blocks
 * in `pinned` (rows an action waits for) never go.
 */
export function blocksToDrop(
  held: readonly number[],
  near: number,
  keep: number,
  pinned: ReadonlySet<number> = new Set(),
): number[] {
  if (held.length <= keep) return [];
  const candidates = held
    .filter((block) => !pinned.has(block))
    .sort((a, b) => Math.abs(b - near) - Math.abs(a - near) || b - a);
  return candidates.slice(0, held.length - keep);
}

/**
 * The grid rows worth having around a view of the rows [first, last]: one screen above and one
 * below, so that scrolling by a screen finds its rows already there.
 */
export function rowsAround(first: number, last: number, length: number): [number, number] {
  const screen = Math.max(1, last - first + 1);
  return [Math.max(0, first - screen), Math.min(length - 1, last + screen)];
}

/**
 * How many stored rows a page holds: the rows passing the filters (`matched`) from `offset` on,
 * at most `pageSize` of them (0: all of them).
 */
export function pageLength(matched: number, offset: number, pageSize: number): number {
  const after = Math.max(0, matched - offset);
  return pageSize > 0 ? Math.min(pageSize, after) : after;
}

/**
 * The rows passing the filters, as far as a page's first block tells: a block of `returned`
 * rows, asked for `asked` rows from `offset` on, that came back short ends them. Null when it
 * does not tell (a full block, or nothing at an offset past their end): only a count can.
 */
export function matchedFromBlock(returned: number, asked: number, offset: number): number | null {
  if (returned < asked && (returned > 0 || offset === 0)) return offset + returned;
  return null;
}
