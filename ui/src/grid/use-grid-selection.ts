import { CompactSelection, type GridSelection, type Item } from '@glideapps/glide-data-grid';
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import type { ColumnEntry } from '../lib/column-list';
import {
  cellSelection,
  clampSelection,
  selectedValues,
  selectionBounds,
} from '../lib/grid-selection';
import type { PageModel } from '../lib/page-model';
import { useStorageStatus } from '../status/use-storage-status';

const EMPTY_SELECTION: GridSelection = {
  columns: CompactSelection.empty(),
  rows: CompactSelection.empty(),
};

/**
 * The grid's selection: what is selected now, the selection before it (a press on a header button
 * must not change it), and the last one made, which comes back after a reload. The selected
 * values go to the status bar once the selection settles.
 */
export function useGridSelection(
  modelRef: MutableRefObject<PageModel | null>,
  shownRef: MutableRefObject<ColumnEntry[]>,
  version: number,
  readCells: (
    first: number,
    last: number,
    origins: readonly string[],
  ) => Promise<((row: number, origin: string) => string | null) | null>,
) {
  const { setStatus } = useStorageStatus();
  const [selection, setSelection] = useState<GridSelection>(EMPTY_SELECTION);
  const selectionRef = useRef(selection);
  const previousSelection = useRef(selection);
  const lastSelection = useRef<GridSelection | null>(null);

  const changeSelection = useCallback((next: GridSelection) => {
    previousSelection.current = selectionRef.current;
    selectionRef.current = next;
    setSelection(next);
    if (next.current || next.rows.length > 0) lastSelection.current = next;
  }, []);

  /** Selects one cell. */
  const selectCell = useCallback(
    (cell: Item) => changeSelection(cellSelection(cell, CompactSelection.empty())),
    [changeSelection],
  );

  /** Keeps the selection inside the page after rows went away. */
  const clampTo = useCallback(
    (rows: number) => changeSelection(clampSelection(selectionRef.current, Math.max(1, rows))),
    [changeSelection],
  );

  /** Brings the last selection back on a freshly loaded page. */
  const restore = useCallback(
    (rows: number) => {
      if (lastSelection.current)
        changeSelection(clampSelection(lastSelection.current, Math.max(1, rows)));
    },
    [changeSelection],
  );

  const undoHeaderPress = useCallback(
    () => changeSelection(previousSelection.current),
    [changeSelection],
  );

  // The values of rows not fetched are read for the purpose (a whole column of a large page), so
  // the status bar may follow a moment later; a newer selection wins over an older reading.
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      const page = modelRef.current;
      const shown = shownRef.current;
      const bounds = page ? selectionBounds(selection, page.length, shown.length) : null;
      if (!page || !bounds) {
        setStatus((status) => ({ ...status, selected: [] }));
        return;
      }
      const origins = shown.slice(bounds.left, bounds.right + 1).map((entry) => entry.origin);
      void readCells(bounds.top, bounds.bottom, origins).then((cell) => {
        if (!current || !cell) return;
        const values = selectedValues(selection, page.length, shown.length, (row, column) =>
          cell(row, shown[column].origin),
        );
        setStatus((status) => ({ ...status, selected: values }));
      });
    }, 120);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [selection, version, setStatus, modelRef, shownRef, readCells]);

  return {
    selection,
    selectionRef,
    changeSelection,
    selectCell,
    clampTo,
    restore,
    undoHeaderPress,
  };
}
