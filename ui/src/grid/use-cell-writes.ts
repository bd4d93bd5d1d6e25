import {
  GridCellKind,
  type EditListItem,
  type GridCell,
  type Item,
} from '@glideapps/glide-data-grid';
import { useCallback, useRef, type MutableRefObject } from 'react';
import type { WithRows } from '../lib/block-fetcher';
import { pasteBlock } from '../lib/clipboard-text';
import type { ColumnEntry } from '../lib/column-list';
import { selectedCells, type Selection } from '../lib/grid-selection';
import { NoRoomError, type CellWrite, type PageModel } from '../lib/page-model';

// A grey bar of varying length says the text is on its way, where an empty cell would say the
// value is empty.
const LOADING_CELL: GridCell = {
  kind: GridCellKind.Loading,
  allowOverlay: false,
  skeletonWidth: 60,
  skeletonWidthVariability: 25,
};

/**
 * The grid's cells read from the page model, and every way the user writes them: typing, the
 * grid's own edits (fill handle), pasting a block, clearing a selection. Each is one change of
 * the edit buffer, made once the rows it touches are fetched.
 */
export function useCellWrites(
  modelRef: MutableRefObject<PageModel | null>,
  shownRef: MutableRefObject<ColumnEntry[]>,
  bump: () => void,
  withRows: WithRows,
  /** Changes whenever the rows or the shown columns change, so the grid asks again. */
  version: unknown,
  /** The rows a write touches could not be read: the write was not recorded. */
  onWriteLost: () => void,
  /** Rows the write would append have no room before the sheet's next row: nothing was recorded. */
  onNoRoom: (message: string) => void,
) {
  const lost = useRef(onWriteLost);
  lost.current = onWriteLost;
  const noRoom = useRef(onNoRoom);
  noRoom.current = onNoRoom;

  const getCellContent = useCallback(
    ([column, row]: Item): GridCell => {
      const page = modelRef.current;
      const origin = shownRef.current[column]?.origin;
      const entry = page?.row(row);
      // A row whose block is on its way; an empty page still shows one blank row.
      if (page && !entry && row < page.length) return LOADING_CELL;
      const index = entry && origin !== undefined ? page!.columns.indexOf(origin) : -1;
      const text = index >= 0 ? (entry!.cells[index] ?? '') : '';
      return {
        kind: GridCellKind.Text,
        data: text,
        displayData: text,
        // Editing goes through the cell input, never the grid's own overlay.
        allowOverlay: false,
        allowWrapping: true,
        readonly: origin === undefined,
      };
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [modelRef, shownRef, version],
  );

  /**
   * Records the writes once their rows are fetched; rows past the end also need the last row,
   * whose ordinal the appended ones follow, and the row after it in the sheet, which they precede.
   */
  const write = useCallback(
    (writes: CellWrite[]) => {
      const page = modelRef.current;
      if (!page || writes.length === 0) return;
      const shown = shownRef.current.map((entry) => entry.origin);
      let first = Infinity;
      let last = -1;
      for (const { row } of writes) {
        first = Math.min(first, row);
        last = Math.max(last, row);
      }
      const appends = last >= page.length;
      if (appends) last = page.length - 1;
      first = Math.min(first, last);
      void withRows(
        first,
        last,
        (current) => {
          try {
            if (current.writeCells(writes, shown)) bump();
          } catch (error) {
            if (!(error instanceof NoRoomError)) throw error;
            noRoom.current(error.message);
          }
        },
        appends ? (current) => current.neighbourPositions(current.length - 1, 'below') : undefined,
      ).then((done) => {
        if (!done && modelRef.current === page) lost.current();
      });
    },
    [bump, modelRef, shownRef, withRows],
  );

  const onCellsEdited = useCallback(
    (items: readonly EditListItem[]) => {
      write(
        items.flatMap(({ location: [column, row], value }) => {
          const origin = shownRef.current[column]?.origin;
          if (origin === undefined || value.kind !== GridCellKind.Text) return [];
          return [{ row, column: origin, value: value.data }];
        }),
      );
      return true;
    },
    [write, shownRef],
  );

  /** Writes a block of cells from `start` ([column, row]) on; rows past the end are added. */
  const pasteAt = useCallback(
    (start: Item, block: string[][]) => {
      const page = modelRef.current;
      if (!page || block.length === 0) return;
      const shown = shownRef.current;
      const { writes } = pasteBlock(page.length, shown.length, start[1], start[0], block);
      write(writes.map(({ row, column, value }) => ({ row, column: shown[column].origin, value })));
    },
    [write, modelRef, shownRef],
  );

  /** Empties the selected cells. */
  const clearCells = useCallback(
    (cleared: Selection) => {
      const page = modelRef.current;
      if (!page) return;
      const shown = shownRef.current;
      const cells = selectedCells(cleared, page.length, shown.length);
      write(cells.map(([column, row]) => ({ row, column: shown[column].origin, value: '' })));
    },
    [write, modelRef, shownRef],
  );

  return { getCellContent, write, onCellsEdited, pasteAt, clearCells };
}
