import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import { errorText, invoke } from '../bridge';
import { useBusy } from '../common/use-busy';
import {
  filtersArgument,
  orderArgument,
  setColumnWidths,
  visibleColumns,
  type ColumnEntry,
} from '../lib/column-list';
import { PageModel, type PageData } from '../lib/page-model';
import { measuredWidths } from '../lib/column-widths';
import type { TextMeasure } from './text-measure';

interface SelectReply extends PageData {
  total: number;
}

export interface Paging {
  offset: number;
  pageSize: number;
}

export interface PageLoading {
  model: PageModel | null;
  /** The model as of now, for callbacks that outlive a render. */
  modelRef: MutableRefObject<PageModel | null>;
  /** Changes whenever the rows of the model change. */
  version: number;
  /** Tells the grid that the model's rows changed. */
  bump: () => void;
  paging: Paging;
  /** The columns are about to take their measured widths (the first page's 100 ms). */
  sizing: boolean;
  loadPage: () => Promise<void>;
  /** Moves to another page (and page size) and loads it. */
  goTo: (offset: number, pageSize?: number) => void;
}

export interface PageLoadingOptions {
  table: string;
  /** The column list as of now; `setColumns` keeps it current. */
  columnsRef: MutableRefObject<ColumnEntry[]>;
  setColumns: (columns: ColumnEntry[]) => void;
  measure: TextMeasure;
  /** The grid's scrolling element, whose position a reload keeps. */
  scroller: () => HTMLElement | null;
  /** Whether the columns still wait for their first sizing (no widths of the sheet kept yet). */
  autoSizePending: boolean;
  /** Runs after a page has been put in place. */
  onLoaded: (page: PageModel) => void;
  /** The backend refused the page (a filter value it cannot read, a column gone, …). */
  onFailed?: (detail: string) => void;
}

/**
 * The page of rows the grid shows: loaded with the sheet's sort and filters behind the busy
 * overlay, keeping the scroll position; columns sized to their content on the first page and
 * widened when a later page holds longer values.
 */
export function usePageLoading(options: PageLoadingOptions): PageLoading {
  const { table } = options;
  const { begin } = useBusy();
  const latest = useRef(options);
  latest.current = options;
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const [model, setModel] = useState<PageModel | null>(null);
  const modelRef = useRef<PageModel | null>(null);
  const [version, setVersion] = useState(0);
  const bump = useCallback(() => setVersion((value) => value + 1), []);
  const [paging, setPaging] = useState<Paging>({ offset: 0, pageSize: 1000 });
  const pagingRef = useRef(paging);
  const autoSizePending = useRef(options.autoSizePending);
  const [sizing, setSizing] = useState(false);

  /** The table, sort and filters every page request of this view carries. */
  const selectArguments = useCallback(
    (list: ColumnEntry[]) => ({
      table,
      order: orderArgument(list),
      filters: filtersArgument(list),
    }),
    [table],
  );

  /** The stored ordinal of the row just before the page, which rows inserted above it need. */
  const fetchOrdinalBefore = useCallback(
    async (page: PageModel, list: ColumnEntry[], offset: number) => {
      try {
        const reply = await invoke<SelectReply>('invoke_select', {
          ...selectArguments(list),
          columns: [page.columns[0]],
          offset: offset - 1,
          limit: 1,
        });
        const ordinal = reply.storedOrdinals[0] ?? reply.ordinals[0];
        if (typeof ordinal === 'number') page.ordinalBeforePage = ordinal;
      } catch {
        // Rows inserted above the first row then go between 0 and that row.
      }
    },
    [selectArguments],
  );

  /**
   * Widths measured from the page. On the first page every column takes its measured width; on
   * later pages a column only grows, and a column the user sized is left as it is.
   */
  const fitColumns = useCallback((page: PageModel, first: boolean) => {
    if (!alive.current) return;
    const { columnsRef, setColumns, measure } = latest.current;
    const list = columnsRef.current;
    const widths = measuredWidths(list, page, measure, first);
    if (first) {
      autoSizePending.current = false;
      setSizing(false);
    }
    if (widths.size === 0) return;
    setColumns(setColumnWidths(list, widths));
  }, []);

  const loadPage = useCallback(async () => {
    const { columnsRef, scroller, onLoaded } = latest.current;
    const list = columnsRef.current;
    const visible = visibleColumns(list);
    if (visible.length === 0) return;
    const end = begin();
    const scroll = scroller();
    const position = scroll ? { left: scroll.scrollLeft, top: scroll.scrollTop } : null;
    const { offset, pageSize } = pagingRef.current;
    try {
      const origins = visible.map((entry) => entry.origin);
      const reply = await invoke<SelectReply>('invoke_select', {
        ...selectArguments(list),
        columns: origins,
        offset,
        limit: pageSize,
      });
      if (!alive.current) return;
      const next = new PageModel(table, origins, reply);
      modelRef.current = next;
      setModel(next);
      bump();
      if (autoSizePending.current) {
        setSizing(true);
        setTimeout(() => fitColumns(next, true), 100);
      } else {
        fitColumns(next, false);
      }
      onLoaded(next);
      requestAnimationFrame(() => {
        const element = latest.current.scroller();
        if (element && position) {
          element.scrollLeft = position.left;
          element.scrollTop = position.top;
        }
      });
      if (offset > 0 && pageSize > 0) void fetchOrdinalBefore(next, list, offset);
    } catch (error) {
      // The grid keeps what it showed; the user is told why nothing changed.
      console.error('ページ取得エラー:', error);
      if (alive.current) latest.current.onFailed?.(errorText(error));
    } finally {
      end();
    }
  }, [begin, table, bump, selectArguments, fitColumns, fetchOrdinalBefore]);

  const goTo = useCallback(
    (offset: number, pageSize = pagingRef.current.pageSize) => {
      pagingRef.current = { offset, pageSize };
      setPaging(pagingRef.current);
      void loadPage();
    },
    [loadPage],
  );

  return { model, modelRef, version, bump, paging, sizing, loadPage, goTo };
}
