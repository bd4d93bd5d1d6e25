import type { GridColumn, HeaderClickedEventArgs } from '@glideapps/glide-data-grid';
import { useRef, type MutableRefObject } from 'react';
import {
  moveColumn,
  resizeColumn,
  toggleHeaderSort,
  visibleColumns,
  type ColumnEntry,
} from '../lib/column-list';
import { headerButtonAt } from '../lib/header-buttons';

export interface ColumnHandlersOptions {
  columnsRef: MutableRefObject<ColumnEntry[]>;
  shownRef: MutableRefObject<ColumnEntry[]>;
  setColumns: (columns: ColumnEntry[]) => void;
  /** A press on a header button must not select the column: the selection goes back. */
  undoHeaderPress: () => void;
  /** Runs an action that drops the page's edits, asking first while there are any. */
  guard: (action: () => void) => void;
  loadPage: () => Promise<void>;
  /** The header's funnel: opens the sort and filter dialog of that column. */
  openFilter: (entry: ColumnEntry) => void;
  /** The header's profile button: shows that column's profile beside the grid. */
  openProfile: (origin: string) => void;
}

/** The header's sort buttons, and moving and resizing columns, kept in the column list. */
export function useColumnHandlers(options: ColumnHandlersOptions) {
  const latest = useRef(options);
  latest.current = options;

  /** The visible-list position of a grid column (shown columns may lag behind the list). */
  const visiblePosition = (gridColumn: number) => {
    const { shownRef, columnsRef } = latest.current;
    const origin = shownRef.current[gridColumn]?.origin;
    return visibleColumns(columnsRef.current).findIndex((entry) => entry.origin === origin);
  };

  // The list's own setter also updates `columnsRef`, which is the same ref.
  const setColumns = (next: ColumnEntry[]) => latest.current.setColumns(next);

  const onHeaderClicked = (column: number, event: HeaderClickedEventArgs) => {
    const button = headerButtonAt(
      event.bounds.width,
      event.bounds.height,
      event.localEventX,
      event.localEventY,
    );
    if (!button) return;
    event.preventDefault();
    latest.current.undoHeaderPress();
    if (button === 'profile') {
      const origin = latest.current.shownRef.current[column]?.origin;
      if (origin !== undefined) latest.current.openProfile(origin);
      return;
    }
    if (button === 'filter') {
      const origin = latest.current.shownRef.current[column]?.origin;
      const entry = latest.current.columnsRef.current.find((item) => item.origin === origin);
      if (entry) latest.current.openFilter(entry);
      return;
    }
    const position = visiblePosition(column);
    if (position < 0) return;
    const direction = button === 'sortUp' ? 'asc' : 'desc';
    // The sort changes only once the user agreed to lose edits not applied.
    latest.current.guard(() => {
      setColumns(toggleHeaderSort(latest.current.columnsRef.current, position, direction));
      void latest.current.loadPage();
    });
  };

  const onColumnMoved = (from: number, to: number) => {
    const start = visiblePosition(from);
    const end = visiblePosition(to);
    if (start < 0 || end < 0) return;
    setColumns(moveColumn(latest.current.columnsRef.current, start, end));
  };

  const onColumnResize = (_column: GridColumn, width: number, index: number) => {
    const position = visiblePosition(index);
    if (position >= 0) setColumns(resizeColumn(latest.current.columnsRef.current, position, width));
  };

  return { onHeaderClicked, onColumnMoved, onColumnResize };
}
