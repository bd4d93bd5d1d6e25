import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import { errorText, invoke } from '../bridge';
import { useAlive } from '../common/use-alive';
import { useBusy } from '../common/use-busy';
import type { PageSource } from '../lib/block-fetcher';
import {
  filtersArgument,
  orderArgument,
  visibleColumns,
  type ColumnEntry,
} from '../lib/column-list';
import { matchedFromBlock, pageLength } from '../lib/page-blocks';
import { BLOCK_ROWS, PageModel, type PageData } from '../lib/page-model';
import type { KeptScroll } from './use-kept-scroll';
import { usePaging, type Paging } from './use-paging';
import { useShownPage, type ShownPage } from './use-shown-page';

export type { Paging } from './use-paging';

export interface PageLoading extends ShownPage {
  paging: Paging;
  /** Rows passing the filters of the page shown, or null when it has no filter. */
  matched: number | null;
  /** Loads the page again, where the view is. */
  loadPage: () => Promise<void>;
  /** Whether a page was asked for since the view was created. */
  requested: () => boolean;
  /** Moves to another page (and page size) and loads it, shown from its first row and column. */
  goTo: (offset: number, pageSize?: number) => void;
}

export interface PageLoadingOptions {
  table: string;
  /** The column list as of now. */
  columnsRef: MutableRefObject<ColumnEntry[]>;
  /** Where the view is scrolled to, kept across a reload. */
  scroll: KeptScroll;
  /** Sizes the columns to a page just loaded. */
  sizeColumns: (page: PageModel) => void;
  /** Runs after a page has been put in place. */
  onLoaded: (page: PageModel) => void;
  /** The backend refused the page (a filter value it cannot read, a column gone, …). */
  onFailed?: (detail: string) => void;
}

/**
 * The page of rows the grid shows, of any size, and the paging through the sheet: each page is
 * loaded with the sheet's sort and filters behind the busy overlay, keeping the scroll position
 * on a reload; its stored rows are fetched as they come into view (useShownPage).
 */
export function usePageLoading(options: PageLoadingOptions): PageLoading {
  const { table } = options;
  const { begin, guard } = useBusy();
  const latest = useRef(options);
  latest.current = options;
  const alive = useAlive();
  const shown = useShownPage((detail) => latest.current.onFailed?.(detail));
  const { show, sourceRef } = shown;
  const { paging, pagingRef, setPaging } = usePaging();
  const [matched, setMatched] = useState<number | null>(null);
  const requested = useRef(false);

  const countMatched = useCountMatched(alive, sourceRef, latest, show, setMatched);

  const loadPage = useCallback(async () => {
    const { columnsRef, scroll, sizeColumns, onLoaded } = latest.current;
    const list = columnsRef.current;
    const origins = visibleColumns(list).map((entry) => entry.origin);
    if (origins.length === 0) return;
    requested.current = true;
    const end = begin();
    const position = scroll.take();
    const { offset, pageSize } = pagingRef.current;
    const request = { table, order: orderArgument(list), filters: filtersArgument(list) };
    try {
      const { page, reply, known } = await firstBlock(request, origins, offset, pageSize);
      if (!alive.current) return;
      const source: PageSource = { model: page, ...request, offset };
      show(source);
      if (known !== null || request.filters.length === 0)
        setMatched(request.filters.length > 0 ? known : null);
      sizeColumns(page);
      onLoaded(page);
      if (known === null) {
        // Taken before the busy overlay goes, so that no click or key reaches the page between.
        const release = guard();
        void countMatched(source, reply, pageSize).finally(release);
      }
      scroll.restore(position);
    } catch (error) {
      // The grid keeps what it showed; the user is told why nothing changed.
      console.error('ページ取得エラー:', error);
      if (alive.current) latest.current.onFailed?.(errorText(error));
    } finally {
      end();
    }
  }, [alive, begin, guard, table, show, countMatched, pagingRef]);

  const wasRequested = useCallback(() => requested.current, []);

  const goTo = useCallback(
    (offset: number, pageSize = pagingRef.current.pageSize) => {
      setPaging({ offset, pageSize });
      latest.current.scroll.startAtTop();
      void loadPage();
    },
    [loadPage, pagingRef, setPaging],
  );

  return { ...shown, paging, matched, loadPage, requested: wasRequested, goTo };
}

/**
 * The page's first block, with the count of rows passing the filters: the page's length. Without
 * filters that is the sheet's total, which the backend keeps. With filters the count takes a pass
 * over the whole sheet: unless the first block tells it (`known`), the rows are shown first, as a
 * page of a full page's length (or of the block, for all rows), and the count follows.
 */
async function firstBlock(
  request: Omit<PageSource, 'model' | 'offset'>,
  origins: string[],
  offset: number,
  pageSize: number,
) {
  const filtered = request.filters.length > 0;
  const first = pageSize > 0 ? Math.min(pageSize, BLOCK_ROWS) : BLOCK_ROWS;
  const reply = await invoke('invoke_select', {
    ...request,
    columns: origins,
    offset,
    limit: first,
    count: !filtered,
  });
  const known = filtered
    ? matchedFromBlock(reply.data.length, first, offset)
    : (reply.matched ?? reply.total);
  const matched = known ?? offset + (pageSize > 0 ? pageSize : first);
  const page = new PageModel(request.table, origins, pageLength(matched, offset, pageSize), {
    offset,
    total: reply.total,
    inSheetOrder: Object.keys(request.order).length === 0 && !filtered,
  });
  page.putRows(0, reply);
  return { page, reply, known };
}

/**
 * Counts the rows passing the filters of a page shown before its count, and gives the page its
 * length when it differs from the one it was shown with (a page of the same first rows, since
 * nothing could change the one shown meanwhile). The caller keeps input away until it ends.
 */
function useCountMatched(
  alive: MutableRefObject<boolean>,
  sourceRef: MutableRefObject<PageSource | null>,
  latest: MutableRefObject<PageLoadingOptions>,
  show: (source: PageSource) => void,
  setMatched: (matched: number) => void,
) {
  return useCallback(
    async (source: PageSource, first: PageData, pageSize: number) => {
      let matched: number;
      try {
        const reply = await invoke('invoke_select', {
          table: source.table,
          columns: [source.model.columns[0]],
          order: source.order,
          filters: source.filters,
          offset: source.offset,
          limit: 1,
          count: true,
        });
        matched = reply.matched ?? reply.total;
      } catch (error) {
        console.error('件数取得エラー:', error);
        if (alive.current && sourceRef.current === source)
          latest.current.onFailed?.(errorText(error));
        return;
      }
      if (!alive.current || sourceRef.current !== source) return;
      setMatched(matched);
      const length = pageLength(matched, source.offset, pageSize);
      if (length === source.model.length) return;
      const { model: shown } = source;
      const next = new PageModel(shown.table, shown.columns, length, shown.place);
      next.putRows(0, first);
      show({ ...source, model: next });
      latest.current.onLoaded(next);
    },
    [alive, sourceRef, latest, show, setMatched],
  );
}
