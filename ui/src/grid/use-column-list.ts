import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import { invoke } from '../bridge';
import { buildColumnList, type ColumnEntry } from '../lib/column-list';
import type { SheetEntry } from '../lib/sheet-list';
import { cacheColumns, cachedColumns, takeCarried } from './column-cache';
import { useBuildOnceLoaded } from './use-build-once-loaded';
import { useBuildWhileLoading } from './use-build-while-loading';

export interface ColumnList {
  columns: ColumnEntry[];
  /** The list as of now, also between a change and the render it causes. */
  ref: MutableRefObject<ColumnEntry[]>;
  total: number;
  /** The sheet's total as the first successful build found it; null until then. */
  firstTotal: number | null;
  /** Replaces the list (and its cached copy) after a move, a resize or a sort. */
  setColumns: (columns: ColumnEntry[]) => void;
  /** Asks the backend again for the columns and the total (after rows were added elsewhere). */
  refresh: () => Promise<void>;
  /**
   * Asks the backend again for the total only, leaving the list, its display names and hidden
   * columns as the user set them (after this view's own edits were applied).
   */
  refreshTotal: () => Promise<void>;
}

/**
 * The sheet's column list: built from the backend's columns when the view appears, and again
 * every second while the sheet is still loading so that the total and any columns added by the
 * import show up.
 */
export function useColumnList(sheet: SheetEntry): ColumnList {
  const [columns, setState] = useState<ColumnEntry[]>(() => cachedColumns(sheet.table));
  const [total, setTotal] = useState(0);
  const [firstTotal, setFirstTotal] = useState<number | null>(null);
  const current = useRef(columns);
  const status = useRef(sheet.status);
  status.current = sheet.status;
  const alive = useRef(true);
  const built = useRef(false);
  /** The list came over from the table's old name: its first build keeps names and hidden columns. */
  const [carried] = useState(() => takeCarried(sheet.table));

  const setColumns = useCallback(
    (next: ColumnEntry[]) => {
      current.current = next;
      cacheColumns(sheet.table, next);
      setState(next);
    },
    [sheet.table],
  );

  /** One build; false when the backend did not answer. */
  const build = useCallback(async () => {
    try {
      const info = await invoke('invoke_info', { table: sheet.table });
      if (!alive.current) return;
      setColumns(buildColumnList(current.current, info.columns, carried && !built.current));
      setTotal(info.total);
      if (!built.current) {
        built.current = true;
        setFirstTotal(info.total);
      }
    } catch {
      // The list stays as it was; a first build that fails loads no page.
    }
  }, [sheet.table, setColumns, carried]);

  const refreshTotal = useCallback(async () => {
    try {
      const info = await invoke('invoke_info', { table: sheet.table });
      if (alive.current) setTotal(info.total);
    } catch {
      // The total stays as it was.
    }
  }, [sheet.table]);

  useBuildWhileLoading(build, status, alive);
  useBuildOnceLoaded(sheet.status === 'loaded', build);

  return { columns, ref: current, total, firstTotal, setColumns, refresh: build, refreshTotal };
}
