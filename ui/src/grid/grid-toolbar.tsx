import { pagedRows } from '../lib/paging';
import { openConsoleWindow } from './open-console';
import { SheetToolbar } from './sheet-toolbar';
import type { ColumnList } from './use-column-list';
import type { PageLoading } from './use-page-loading';
import { usePagingActions } from './use-paging-actions';

export interface GridToolbarProps {
  pages: PageLoading;
  columnList: ColumnList;
  hasEdits: boolean;
  onApply: () => void;
  /** Runs an action that drops the page's edits, asking first while there are any. */
  guard: (action: () => void) => void;
  onAdvanced: () => void;
  onExport?: () => void;
}

/** The sheet toolbar of a grid view: its page, its paging and its buttons. */
export function GridToolbar({ pages, columnList, guard, ...buttons }: GridToolbarProps) {
  const pagingActions = usePagingActions(
    pages.paging,
    pagedRows(columnList.total, pages.matched),
    pages.goTo,
    pages.loadPage,
    guard,
  );
  return (
    <SheetToolbar
      offset={pages.paging.offset}
      pageSize={pages.paging.pageSize}
      total={columnList.total}
      matched={pages.matched}
      rows={pages.model?.length ?? 0}
      hasEdits={buttons.hasEdits}
      {...pagingActions}
      onApply={buttons.onApply}
      onConsole={() => void openConsoleWindow().catch(() => undefined)}
      onAdvanced={buttons.onAdvanced}
      onExport={buttons.onExport}
    />
  );
}
