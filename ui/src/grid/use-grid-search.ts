import type { Item } from '@glideapps/glide-data-grid';
import type { MutableRefObject } from 'react';
import type { PageSource } from '../lib/block-fetcher';
import { findOnPage } from './find-on-page';
import type { RowHeightsView } from './use-row-heights';
import { useRevealCell } from './use-reveal-cell';
import { useSearch } from './use-search';
import type { ShownColumns } from './use-shown-columns';

export interface GridSearchOptions {
  scroller: () => HTMLElement | null;
  rowHeight: RowHeightsView['rowHeight'];
  headerHeight: number;
  markerWidth: number;
  shown: ShownColumns;
  sourceRef: MutableRefObject<PageSource | null>;
  selectCell: (cell: Item) => void;
  /** The search could not be done; `detail` is the backend's text. */
  onFailed: (detail: string) => void;
}

/** The search bar over the page shown, each match selected and brought into view. */
export function useGridSearch(options: GridSearchOptions) {
  const { shown, sourceRef } = options;
  // Both hooks keep the latest of what they are given: the row heights and widths as of now.
  const reveal = useRevealCell({
    scroller: options.scroller,
    rowHeight: () => options.rowHeight,
    columnWidths: () => shown.widths,
    headerHeight: options.headerHeight,
    markerWidth: options.markerWidth,
  });
  return useSearch(
    async (query) => {
      const found = await findOnPage(sourceRef.current, shown.ref.current, query);
      if (found.ok) return found.matches;
      options.onFailed(found.detail);
      return null;
    },
    options.selectCell,
    reveal,
  );
}
