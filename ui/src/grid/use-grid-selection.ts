import { CompactSelection, type GridSelection, type Item } from '@glideapps/glide-data-grid';
import { useCallback, useRef, useState } from 'react';
import { cellSelection, clampSelection } from '../lib/grid-selection';

const EMPTY_SELECTION: GridSelection = {
  columns: CompactSelection.empty(),
  rows: CompactSelection.empty(),
};

/**
 * The grid's selection: what is selected now, the selection before it (a press on a header button
 * must not change it), and the last one made, which comes back after a reload.
 */
export function useGridSelection() {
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
