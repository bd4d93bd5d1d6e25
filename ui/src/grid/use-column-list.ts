import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge';
import { buildColumnList, type ColumnEntry } from '../lib/column-list';
import type { SheetEntry } from '../lib/sheet-list';
import { cacheColumns, cachedColumns } from './column-cache';

interface InfoReply {
  columns: string[];
  total: number;
}

export interface ColumnList {
  columns: ColumnEntry[];
  total: number;
  /** Replaces the list (and its cached copy) after a move, a resize or a sort. */
  setColumns: (columns: ColumnEntry[]) => void;
}

/**
 * The sheet's column list: built from the backend's columns when the view appears, and again
 * every second while the sheet is still loading so that the total and any columns added by the
 * import show up. `onFirstBuild` runs after the first successful build.
 */
export function useColumnList(sheet: SheetEntry, onFirstBuild: () => void): ColumnList {
  const [columns, setState] = useState<ColumnEntry[]>(() => cachedColumns(sheet.table));
  const [total, setTotal] = useState(0);
  const current = useRef(columns);
  const status = useRef(sheet.status);
  status.current = sheet.status;
  const firstBuild = useRef(onFirstBuild);
  firstBuild.current = onFirstBuild;

  const setColumns = useCallback(
    (next: ColumnEntry[]) => {
      current.current = next;
      cacheColumns(sheet.table, next);
      setState(next);
    },
    [sheet.table],
  );

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let built = false;
    const build = async () => {
      try {
        const info = await invoke<InfoReply>('invoke_info', { table: sheet.table });
        if (!alive) return;
        setColumns(buildColumnList(current.current, info.columns));
        setTotal(info.total);
        if (!built) {
          built = true;
          firstBuild.current();
        }
      } catch {
        // The list stays as it was; a first build that fails loads no page.
      }
      if (alive && status.current === 'loading') timer = setTimeout(build, 1000);
    };
    void build();
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [sheet.table, setColumns]);

  return { columns, total, setColumns };
}
