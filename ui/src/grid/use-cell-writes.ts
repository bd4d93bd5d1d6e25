import { GridCellKind, type EditListItem, type Item } from '@glideapps/glide-data-grid';
import { useCallback, type MutableRefObject } from 'react';
import type { WithRows } from '../lib/block-fetcher';
import { pasteBlock } from '../lib/clipboard-text';
import type { ColumnEntry } from '../lib/column-list';
import { selectedCells, type Selection } from '../lib/grid-selection';
import type { PageModel } from '../lib/page-model';
import { useCellContent } from './use-cell-content';
import { useFetchedWrite } from './use-fetched-write';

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
  const getCellContent = useCellContent(modelRef, shownRef, version);
  const write = useFetchedWrite(modelRef, shownRef, bump, withRows, onWriteLost, onNoRoom);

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
