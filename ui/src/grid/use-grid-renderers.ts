import { ImageWindowLoaderImpl, loadingCellRenderer } from '@glideapps/glide-data-grid';
import { useCallback, useMemo, type MutableRefObject } from 'react';
import type { PageSource } from '../lib/block-fetcher';
import type { PageModel } from '../lib/page-model';
import { groupDigits, rowHeaderText } from '../lib/paging';
import { rowMarkerRenderer, type GridRenderer } from './row-marker-renderer';
import { topAlignedTextRenderer } from './text-cell-renderer';
import type { TextMeasure } from './text-measure';

/**
 * How the grid draws its cells and row headers: text at the top of its cell, a row header that
 * tells the row's position in the sheet, and a grey bar for the cells of rows on their way.
 */
export function useGridRenderers(
  measure: TextMeasure,
  rowHeight: number,
  modelRef: MutableRefObject<PageModel | null>,
  sourceRef: MutableRefObject<PageSource | null>,
) {
  /** A row whose block is on its way: only its place on the page is known yet. */
  const onItsWay = useCallback(
    (row: number) => {
      const page = modelRef.current;
      return !!page && row < page.length && !page.row(row);
    },
    [modelRef],
  );
  const rowLabel = useCallback(
    (row: number) => {
      const page = modelRef.current;
      // A row on its way is numbered by its place on the page, drawn faint: its own position in
      // the sheet comes with its values (it differs on a sorted or filtered page, and after rows
      // were inserted). An empty page's blank row reads "[new]".
      if (page && onItsWay(row)) {
        const base = page.baseAt(row);
        return base === null ? '' : groupDigits((sourceRef.current?.offset ?? 0) + base + 1);
      }
      const entry = page?.row(row);
      return rowHeaderText(entry && entry.id > 0 ? entry.position : null);
    },
    [modelRef, sourceRef, onItsWay],
  );
  const renderers = useMemo(
    () => [
      topAlignedTextRenderer(measure, rowHeight),
      rowMarkerRenderer(rowLabel, onItsWay),
      // Draws the grey bar of the cells of rows on their way; without it they would be blank.
      loadingCellRenderer as unknown as GridRenderer,
    ],
    [measure, rowHeight, rowLabel, onItsWay],
  );
  const imageWindowLoader = useMemo(() => new ImageWindowLoaderImpl(), []);
  return { rowLabel, renderers, imageWindowLoader };
}
