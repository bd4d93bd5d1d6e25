import {
  GridCellKind,
  type CellArray,
  type GetCellsThunk,
  type GridCell,
  type Rectangle,
} from '@glideapps/glide-data-grid';
import { useCallback, type MutableRefObject } from 'react';
import type { ColumnEntry } from '../lib/column-list';
import type { PageModel } from '../lib/page-model';

type ReadCells = (
  first: number,
  last: number,
  origins: readonly string[],
) => Promise<((row: number, origin: string) => string | null) | null>;

const textCell = (text: string): GridCell => ({
  kind: GridCellKind.Text,
  data: text,
  displayData: text,
  allowOverlay: false,
});

/**
 * The cells of a selected rectangle, for the grid's copy and fill: at once when the rows are
 * held, otherwise a promise that reads the rows not held (the grid waits for it), so a copy of a
 * whole column of a large page holds every value and not the blanks of rows never shown.
 */
export function useCellsForSelection(
  modelRef: MutableRefObject<PageModel | null>,
  shownRef: MutableRefObject<ColumnEntry[]>,
  getCellContent: (cell: [number, number]) => GridCell,
  readCells: ReadCells,
) {
  return useCallback(
    (rect: Rectangle): CellArray | GetCellsThunk => {
      const page = modelRef.current;
      const last = rect.y + rect.height - 1;
      const rows = () => Array.from({ length: rect.height }, (_, i) => rect.y + i);
      const columns = Array.from({ length: rect.width }, (_, i) => rect.x + i);
      if (!page || page.missingBlocks(rect.y, last).length === 0) {
        return rows().map((row) => columns.map((column) => getCellContent([column, row])));
      }
      const origins = columns.map((column) => shownRef.current[column]?.origin ?? '');
      return async () => {
        const cell = await readCells(
          rect.y,
          last,
          origins.filter((origin) => origin !== ''),
        );
        if (!cell) return [];
        return rows().map((row) =>
          origins.map((origin) => textCell(origin === '' ? '' : (cell(row, origin) ?? ''))),
        );
      };
    },
    [modelRef, shownRef, getCellContent, readCells],
  );
}
