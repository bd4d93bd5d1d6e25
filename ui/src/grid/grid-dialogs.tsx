import { AdvancedSettingsDialog } from '../dialogs/advanced-settings-dialog';
import { SortFilterDialog } from '../dialogs/sort-filter-dialog';
import { UnappliedEditsDialog } from '../dialogs/unapplied-edits-dialog';
import type { UnappliedGuard } from '../dialogs/use-unapplied-guard';
import type { ColumnEntry } from '../lib/column-list';
import type { useColumnDialogs } from './use-column-dialogs';

export interface GridDialogsProps {
  table: string;
  columns: ColumnEntry[];
  dialogs: ReturnType<typeof useColumnDialogs>;
  /** The question before an action that drops the edits not applied. */
  discard: UnappliedGuard['dialog'];
  /** The question before an export while edits are not applied. */
  beforeExport: UnappliedGuard['dialog'];
  /** The first row's texts in the shown columns, for naming the columns after it. */
  firstRow: () => (string | null)[];
}

/** The grid view's dialogs: the unapplied-edits questions and the two column dialogs. */
export function GridDialogs({
  table,
  columns,
  dialogs,
  discard,
  beforeExport,
  firstRow,
}: GridDialogsProps) {
  return (
    <>
      <UnappliedEditsDialog action="discard" {...discard} />
      <SortFilterDialog
        entry={dialogs.filterColumn}
        onCancel={dialogs.closeFilter}
        onApply={dialogs.applySortAndFilters}
      />
      <AdvancedSettingsDialog
        show={dialogs.advancedOpen}
        table={table}
        columns={columns}
        firstRow={firstRow}
        onCancel={dialogs.closeAdvanced}
        onApply={dialogs.applyAdvanced}
      />
      <UnappliedEditsDialog action="export" {...beforeExport} />
    </>
  );
}
