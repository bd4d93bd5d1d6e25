import { errorText, invoke } from '../bridge';
import type { PageSource } from '../lib/block-fetcher';
import type { ColumnEntry } from '../lib/column-list';
import { findMatches, mergeMatches, type Matches } from '../lib/search';

/**
 * The matches of `query` over the whole page shown. A page whose rows are all held is searched
 * here; otherwise the backend searches the stored rows with the page's own sort, filters and
 * range, and the rows the grid holds itself are merged in.
 */
export async function findOnPage(
  source: PageSource | null,
  shown: readonly ColumnEntry[],
  query: string,
): Promise<{ ok: true; matches: Matches } | { ok: false; detail: string }> {
  if (!source) return { ok: true, matches: { matches: [], capped: false } };
  const { model: page } = source;
  const origins = shown.map((entry) => entry.origin);
  if (page.complete) {
    const matches = findMatches(
      {
        rows: page.length,
        columns: origins.length,
        text: (row, column) => page.cell(row, origins[column]),
      },
      query,
    );
    return { ok: true, matches };
  }
  try {
    const stored = await invoke('invoke_search', {
      table: source.table,
      columns: origins,
      order: source.order,
      filters: source.filters,
      offset: source.offset,
      limit: page.baseCount,
      text: query,
    });
    return { ok: true, matches: mergeMatches(page, stored, origins, query) };
  } catch (error) {
    console.error('検索エラー:', error);
    return { ok: false, detail: errorText(error) };
  }
}
