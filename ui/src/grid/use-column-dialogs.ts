import { useState, type MutableRefObject } from 'react';
import { errorText } from '../bridge';
import type { ColumnEntry } from '../lib/column-list';
import { applySortFilter, type SortFilterDraft } from '../lib/sort-filter';
import { renameTable } from './rename-table';

export interface ColumnDialogsOptions {
  table: string;
  columnsRef: MutableRefObject<ColumnEntry[]>;
  setColumns: (columns: ColumnEntry[]) => void;
  /** Runs an action that drops the page's edits, asking first while there are any. */
  guard: (action: () => void) => void;
  loadPage: () => Promise<void>;
  /** The table got its new name; the view is then built afresh for it. */
  onRenamed?: (table: string, to: string) => void;
  /** The rename was refused; the column settings were kept. */
  onRenameFailed: (detail: string) => void;
}

/**
 * The two dialogs that change the column list: a column's sort and filter dialog, and the
 * advanced settings (names, hidden columns, the table's name). What they set takes effect only
 * once the user agreed to lose edits not applied, and loads the page anew.
 */
export function useColumnDialogs(options: ColumnDialogsOptions) {
  const { table, columnsRef, setColumns, guard, loadPage } = options;
  const [filterColumn, setFilterColumn] = useState<ColumnEntry | null>(null);
  const [advancedOpen, setAdvancedOpen] = useState(false);

  const applySortAndFilters = (origin: string, draft: SortFilterDraft) => {
    setFilterColumn(null);
    guard(() => {
      setColumns(applySortFilter(columnsRef.current, origin, draft));
      void loadPage();
    });
  };

  const applyAdvanced = (name: string, columns: ColumnEntry[]) => {
    setAdvancedOpen(false);
    guard(() => {
      setColumns(columns);
      if (name === table) {
        void loadPage();
        return;
      }
      void renameTable(table, name).then(
        () => options.onRenamed?.(table, name),
        (error: unknown) => {
          options.onRenameFailed(errorText(error));
          void loadPage();
        },
      );
    });
  };

  return {
    filterColumn,
    openFilter: setFilterColumn,
    closeFilter: () => setFilterColumn(null),
    applySortAndFilters,
    advancedOpen,
    openAdvanced: () => setAdvancedOpen(true),
    closeAdvanced: () => setAdvancedOpen(false),
    applyAdvanced,
  };
}
