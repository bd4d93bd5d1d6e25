import type { SheetEntry } from '../lib/sheet-list';
import { cachedColumns } from './column-cache';
import type { TextMeasure } from './text-measure';
import { useColumnList } from './use-column-list';
import { useColumnSizing } from './use-column-sizing';
import { useFirstPage } from './use-first-page';
import { useFirstRows } from './use-first-rows';
import { useGridSelection } from './use-grid-selection';
import { useKeptScroll } from './use-kept-scroll';
import { usePageLoading } from './use-page-loading';
import { useSelectionSummary } from './use-selection-summary';
import { useShownColumns } from './use-shown-columns';

/**
 * A sheet's page as the grid shows it: its column list, the page loaded with it (the first one
 * as soon as the list is built, again when a loading sheet's first rows come), the columns sized
 * to it, the selection kept across loads and summed in the status bar.
 */
export function useSheetPage(
  sheet: SheetEntry,
  measure: TextMeasure,
  /** The grid's scrolling element, whose position a reload keeps. */
  scroller: () => HTMLElement | null,
  /** The backend refused the page; `detail` is its text. */
  onLoadFailed: (detail: string) => void,
) {
  const table = sheet.table;
  const columnList = useColumnList(sheet);
  const selection = useGridSelection();
  const sizing = useColumnSizing({
    columnsRef: columnList.ref,
    setColumns: columnList.setColumns,
    measure,
    autoSizePending: cachedColumns(table).length === 0,
  });
  const scroll = useKeptScroll(scroller);
  const pages = usePageLoading({
    table,
    columnsRef: columnList.ref,
    scroll,
    sizeColumns: sizing.fit,
    onLoaded: (page) => selection.restore(page.length),
    onFailed: onLoadFailed,
  });
  useFirstPage(columnList.firstTotal, pages.requested, pages.loadPage);
  useFirstRows(pages.modelRef, sheet.status === 'loading', pages.loadPage, columnList.refresh);
  const shown = useShownColumns(columnList.columns, pages.model);
  useSelectionSummary(selection.selection, pages.version, pages.sourceRef, shown.ref);
  return { columnList, selection, sizing, pages, shown };
}
