import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import { errorText, invoke, type FilterCondition, type SortArgument } from '../bridge';
import { useBusy } from '../common/use-busy';
import {
  filtersArgument,
  orderArgument,
  setColumnWidths,
  visibleColumns,
  type ColumnEntry,
} from '../lib/column-list';
import { measuredWidths } from '../lib/column-widths';
import { blockRuns, blocksToDrop, matchedFromBlock, pageLength } from '../lib/page-blocks';
import { BLOCK_ROWS, PageModel, type PageData } from '../lib/page-model';
import type { TextMeasure } from './text-measure';

export interface Paging {
  offset: number;
  pageSize: number;
}

/** Blocks held at most per page; far ones are dropped as the user scrolls. */
const HELD_BLOCKS = 24;

/** What every select of one loaded page carries: the page is read with these until reloaded. */
export interface PageSource {
  model: PageModel;
  table: string;
  order: SortArgument;
  filters: readonly FilterCondition[];
  /** The sheet row where the page starts. */
  offset: number;
}

/**
 * Reads `limit` stored rows of the page from its base index `from` in the columns `columns`, with
 * the page's sort and filters.
 */
function selectRows(source: PageSource, columns: readonly string[], from: number, limit: number) {
  return invoke('invoke_select', {
    table: source.table,
    columns,
    order: source.order,
    filters: source.filters,
    offset: source.offset + from,
    limit,
  });
}

export type WithRows = (
  first: number,
  last: number,
  action: (page: PageModel) => void,
  neighbours?: (page: PageModel) => number[],
) => Promise<boolean>;

/**
 * The stored row at sheet position `position` in the sheet's own order (no sort, no filter),
 * whatever the page shows: a neighbour of rows inserted next to it.
 */
function selectNeighbour(source: PageSource, position: number) {
  return invoke('invoke_select', {
    table: source.table,
    columns: [source.model.columns[0]],
    order: {},
    filters: [],
    offset: position - 1,
    limit: 1,
  });
}

export interface PageLoading {
  model: PageModel | null;
  /** The model as of now, for callbacks that outlive a render. */
  modelRef: MutableRefObject<PageModel | null>;
  /** How the page shown was read, for a search over it. */
  sourceRef: MutableRefObject<PageSource | null>;
  /** Changes whenever the rows of the model change: a new page, an edit. */
  version: number;
  /** Changes whenever fetched rows came in (what was shown as loading now has its text). */
  fetched: number;
  /** Tells the grid that the model's rows changed. */
  bump: () => void;
  paging: Paging;
  /** Rows passing the filters of the page shown, or null when it has no filter. */
  matched: number | null;
  /** The columns are about to take their measured widths (the first page's 100 ms). */
  sizing: boolean;
  /** Loads the page again, where the view is. */
  loadPage: () => Promise<void>;
  /** Whether a page was asked for since the view was created. */
  requested: () => boolean;
  /** Moves to another page (and page size) and loads it, shown from its first row and column. */
  goTo: (offset: number, pageSize?: number) => void;
  /** The grid shows the rows [first, last]: fetches what they and their surroundings lack. */
  showRows: (first: number, last: number) => void;
  /**
   * Runs `action` once the stored rows shown in the grid rows [first, last] are fetched (at once
   * when they are), and the sheet rows `neighbours` names (see PageModel.neighbourPositions) are
   * read; false when they could not be read.
   */
  withRows: WithRows;
  /**
   * The texts of the columns `origins` in the grid rows [first, last], reading the rows not held
   * from the backend without keeping them (a selection of a whole column of a million rows must
   * not hold every column of every row). Null when they could not be read or the page changed.
   */
  readCells: (
    first: number,
    last: number,
    origins: readonly string[],
  ) => Promise<((row: number, origin: string) => string | null) | null>;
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
 * The page of rows the grid shows, of any size: loaded with the sheet's sort and filters behind
 * the busy overlay, keeping the scroll position, with its stored rows fetched a block at a time
 * around the rows in view and far blocks dropped again. Columns are sized to their content on
 * the first page and widened when a later page holds longer values.
 */
export function usePageLoading(options: PageLoadingOptions): PageLoading {
  const { table } = options;
  const { begin, guard } = useBusy();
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
  const sourceRef = useRef<PageSource | null>(null);
  const [version, setVersion] = useState(0);
  const bump = useCallback(() => setVersion((value) => value + 1), []);
  const [fetched, setFetched] = useState(0);
  const [paging, setPaging] = useState<Paging>({ offset: 0, pageSize: 1000 });
  const [matched, setMatched] = useState<number | null>(null);
  /** The next load shows its page from the top: another page is not the one scrolled before. */
  const fromTop = useRef(false);
  const pagingRef = useRef(paging);
  const autoSizePending = useRef(options.autoSizePending);
  const [sizing, setSizing] = useState(false);
  const requested = useRef(false);
  /** Blocks being fetched for the current source, each settling when its rows are in. */
  const inFlight = useRef(new Map<number, Promise<boolean>>());
  /** Blocks an action waits for, which must not be dropped before it ran. */
  const pinned = useRef(new Map<number, number>());
  const nearBlock = useRef(0);
  const blockFailureShown = useRef<PageSource | null>(null);

  /** Reads the blocks of `source` not held or on their way; resolves with whether all came. */
  const fetchBlocks = useCallback(
    (source: PageSource, blocks: readonly number[]): Promise<boolean> => {
      const { model: page } = source;
      const waits: Promise<boolean>[] = [];
      const wanted = blocks.filter((block) => {
        const pending = inFlight.current.get(block);
        if (pending) waits.push(pending);
        return !pending;
      });
      for (const { first, count } of blockRuns(wanted)) {
        const from = page.blockSpan(first).from;
        const to = page.blockSpan(first + count - 1).to;
        const request = selectRows(source, page.columns, from, to - from).then(
          (reply) => {
            page.putRows(from, reply);
            if (sourceRef.current !== source) return true;
            // The first block stays: the advanced settings read the first row's names from it.
            const keep = new Set([0, ...pinned.current.keys()]);
            const drop = blocksToDrop(page.heldBlocks(), nearBlock.current, HELD_BLOCKS, keep);
            page.dropBlocks(drop);
            if (alive.current) setFetched((value) => value + 1);
            return true;
          },
          (error: unknown) => {
            console.error('ブロック取得エラー:', error);
            // One notice per page: scrolling on would repeat the same failure many times.
            if (
              alive.current &&
              sourceRef.current === source &&
              blockFailureShown.current !== source
            ) {
              blockFailureShown.current = source;
              latest.current.onFailed?.(errorText(error));
            }
            return false;
          },
        );
        const settled = request.finally(() => {
          for (let block = first; block < first + count; block++) {
            if (inFlight.current.get(block) === settled) inFlight.current.delete(block);
          }
        });
        for (let block = first; block < first + count; block++)
          inFlight.current.set(block, settled);
        waits.push(settled);
      }
      return Promise.all(waits).then((results) => results.every(Boolean));
    },
    [],
  );

  const showRows = useCallback(
    (first: number, last: number) => {
      const source = sourceRef.current;
      if (!source) return;
      const { model: page } = source;
      const base = page.baseAt(Math.min(Math.max(0, first), page.length - 1));
      if (base !== null) nearBlock.current = Math.floor(base / page.blockSize);
      const missing = page.missingBlocks(first, last);
      if (missing.length > 0) void fetchBlocks(source, missing);
    },
    [fetchBlocks],
  );

  /** Reads the stored ordinals of the sheet rows `neighbours` asks for, until it asks no more. */
  const readNeighbours = useCallback(
    async (source: PageSource, neighbours: (page: PageModel) => number[]): Promise<boolean> => {
      const { model: page } = source;
      // Each round reads what the page as it is now lacks; a second round is only needed when an
      // edit made meanwhile moved the place.
      for (let round = 0; round < 3; round++) {
        if (modelRef.current !== page) return false;
        const positions = neighbours(page);
        if (positions.length === 0) return true;
        const end = begin();
        try {
          for (const position of positions) {
            const reply = await selectNeighbour(source, position);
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
    },
    [begin],
  );

  const withRows = useCallback<WithRows>(
    async (first, last, action, neighbours) => {
      const source = sourceRef.current;
      if (!source) return false;
      const { model: page } = source;
      const missing = page.missingBlocks(first, last);
      const ready = () => page.missingBlocks(first, last).length === 0;
      if (missing.length === 0 && (!neighbours || neighbours(page).length === 0)) {
        action(page);
        return true;
      }
      // Every block of the rows stays until the action ran, also those held already: reading the
      // neighbours takes a moment, in which scrolling may drop far blocks.
      const blocks = page.blocksOf(first, last);
      for (const block of blocks) pinned.current.set(block, (pinned.current.get(block) ?? 0) + 1);
      try {
        if (missing.length > 0) {
          const end = begin();
          const fetched = await fetchBlocks(source, missing).finally(end);
          // Rows dropped meanwhile (another page loaded) or never read: the action cannot run.
          if (!fetched || modelRef.current !== page || !ready()) return false;
        }
        if (neighbours && !(await readNeighbours(source, neighbours))) return false;
        if (modelRef.current !== page || !ready()) return false;
        action(page);
        return true;
      } finally {
        for (const block of blocks) {
          const left = (pinned.current.get(block) ?? 1) - 1;
          if (left > 0) pinned.current.set(block, left);
          else pinned.current.delete(block);
        }
      }
    },
    [begin, fetchBlocks, readNeighbours],
  );

  const readCells = useCallback(async (first: number, last: number, origins: readonly string[]) => {
    const source = sourceRef.current;
    if (!source) return null;
    const { model: page } = source;
    const held = (row: number, origin: string) => page.cell(row, origin);
    if (page.missingBlocks(first, last).length === 0) return held;
    const { from, to } = page.baseSpan(first, last);
    let data: PageData['data'];
    try {
      ({ data } = await selectRows(source, origins, from, to - from));
    } catch (error) {
      console.error('セル取得エラー:', error);
      return null;
    }
    if (modelRef.current !== page) return null;
    return (row: number, origin: string) => {
      const base = page.baseAt(row);
      if (base === null || page.storedRow(base)) return held(row, origin);
      return data[base - from]?.[origins.indexOf(origin)] ?? null;
    };
  }, []);

  /**
   * Widths measured from the first rows. On the first page every column takes its measured
   * width; on later pages a column only grows, and a column the user sized is left as it is.
   */
  const fitColumns = useCallback((page: PageModel, first: boolean) => {
    if (!alive.current) return;
    const { columnsRef, setColumns, measure } = latest.current;
    const list = columnsRef.current;
    const rows = [];
    for (let index = 0; index < Math.min(page.length, BLOCK_ROWS); index++) {
      const row = page.row(index);
      if (row) rows.push(row);
    }
    const widths = measuredWidths(list, { columns: page.columns, rows }, measure, first);
    if (first) {
      autoSizePending.current = false;
      setSizing(false);
    }
    if (widths.size === 0) return;
    setColumns(setColumnWidths(list, widths));
  }, []);

  /**
   * Counts the rows passing the filters of a page shown before its count, and gives the page its
   * length when it differs from the one it was shown with (a page of the same first rows, since
   * nothing could change the one shown meanwhile). The caller keeps input away until it ends.
   */
  const countMatched = useCallback(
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
      inFlight.current = new Map();
      pinned.current = new Map();
      sourceRef.current = { ...source, model: next };
      modelRef.current = next;
      setModel(next);
      bump();
      latest.current.onLoaded(next);
    },
    [bump],
  );

  const loadPage = useCallback(async () => {
    const { columnsRef, scroller, onLoaded } = latest.current;
    const list = columnsRef.current;
    const visible = visibleColumns(list);
    if (visible.length === 0) return;
    requested.current = true;
    const end = begin();
    const scroll = scroller();
    const position = fromTop.current
      ? { left: 0, top: 0 }
      : scroll && { left: scroll.scrollLeft, top: scroll.scrollTop };
    fromTop.current = false;
    const { offset, pageSize } = pagingRef.current;
    const origins = visible.map((entry) => entry.origin);
    const request = { table, order: orderArgument(list), filters: filtersArgument(list) };
    try {
      // The page's first block, with the count of rows passing the filters: the page's length.
      // Without filters that is the sheet's total, which the backend keeps. With filters the
      // count takes a pass over the whole sheet: unless the first block tells it, the rows are
      // shown first, as a page of a full page's length (or of the block, for all rows), and
      // the count follows.
      const filtered = request.filters.length > 0;
      const first = pageSize > 0 ? Math.min(pageSize, BLOCK_ROWS) : BLOCK_ROWS;
      const reply = await invoke('invoke_select', {
        ...request,
        columns: origins,
        offset,
        limit: first,
        count: !filtered,
      });
      if (!alive.current) return;
      const known = filtered
        ? matchedFromBlock(reply.data.length, first, offset)
        : (reply.matched ?? reply.total);
      const matched = known ?? offset + (pageSize > 0 ? pageSize : first);
      const next = new PageModel(table, origins, pageLength(matched, offset, pageSize), {
        offset,
        total: reply.total,
        inSheetOrder: Object.keys(request.order).length === 0 && request.filters.length === 0,
      });
      next.putRows(0, reply);
      const source: PageSource = { model: next, ...request, offset };
      inFlight.current = new Map();
      pinned.current = new Map();
      sourceRef.current = source;
      modelRef.current = next;
      setModel(next);
      if (known !== null || !filtered) setMatched(filtered ? known : null);
      bump();
      if (autoSizePending.current) {
        setSizing(true);
        setTimeout(() => fitColumns(next, true), 100);
      } else {
        fitColumns(next, false);
      }
      onLoaded(next);
      if (known === null) {
        // Taken before the busy overlay goes, so that no click or key reaches the page between.
        const release = guard();
        void countMatched(source, reply, pageSize).finally(release);
      }
      requestAnimationFrame(() => {
        const element = latest.current.scroller();
        if (element && position) {
          element.scrollLeft = position.left;
          element.scrollTop = position.top;
        }
      });
    } catch (error) {
      // The grid keeps what it showed; the user is told why nothing changed.
      console.error('ページ取得エラー:', error);
      if (alive.current) latest.current.onFailed?.(errorText(error));
    } finally {
      end();
    }
  }, [begin, guard, table, bump, fitColumns, countMatched]);

  const wasRequested = useCallback(() => requested.current, []);

  const goTo = useCallback(
    (offset: number, pageSize = pagingRef.current.pageSize) => {
      pagingRef.current = { offset, pageSize };
      setPaging(pagingRef.current);
      fromTop.current = true;
      void loadPage();
    },
    [loadPage],
  );

  return {
    model,
    modelRef,
    sourceRef,
    version,
    fetched,
    bump,
    paging,
    matched,
    sizing,
    loadPage,
    requested: wasRequested,
    goTo,
    showRows,
    withRows,
    readCells,
  };
}
