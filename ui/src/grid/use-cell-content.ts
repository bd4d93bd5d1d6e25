import { GridCellKind, type GridCell, type Item } from '@glideapps/glide-data-grid';
import { useCallback, type MutableRefObject } from 'react';
import type { ColumnEntry } from '../lib/column-list';
import { cellAlign } from '../lib/numeric-columns';
import type { PageModel } from '../lib/page-model';

// A grey bar of varying length says the text is on its way, where an empty cell would say the
// value is empty.
const LOADING_CELL: GridCell = {
  kind: GridCellKind.Loading,
  allowOverlay: false,
  skeletonWidth: 60,
  skeletonWidthVariability: 25,
};

/** The grid's cells read from the page model. */
export function useCellContent(
  modelRef: MutableRefObject<PageModel | null>,
  shownRef: MutableRefObject<ColumnEntry[]>,
  /** Changes whenever the rows or the shown columns change, so the grid asks again. */
  version: unknown,
) {
  return useCallback(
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
        // Numbers line up at the right; the cell input still shows the text as typed.
        contentAlign: cellAlign(text),
        // Editing goes through the cell input, never the grid's own overlay.
        allowOverlay: false,
        allowWrapping: true,
        readonly: origin === undefined,
      };
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [modelRef, shownRef, version],
  );
}
