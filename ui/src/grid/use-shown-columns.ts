import type { DrawHeaderCallback, GridColumn } from '@glideapps/glide-data-grid';
import { useMemo, useRef, type MutableRefObject } from 'react';
import { visibleColumns, type ColumnEntry } from '../lib/column-list';
import { mostlyNumericColumns } from '../lib/numeric-columns';
import type { PageModel } from '../lib/page-model';
import { makeHeaderDrawer } from './header-drawing';

export interface ShownColumns {
  /** The entries of the grid's columns, in display order. */
  entries: ColumnEntry[];
  /** The same as of now, for callbacks that outlive a render. */
  ref: MutableRefObject<ColumnEntry[]>;
  gridColumns: GridColumn[];
  drawHeader: DrawHeaderCallback;
  /** The grid's column widths, in display order. */
  widths: number[];
}

/**
 * The columns the grid shows: the visible ones the page was loaded with. A column the import
 * added since has no values here, and an edit must not write it as empty.
 */
export function useShownColumns(list: ColumnEntry[], model: PageModel | null): ShownColumns {
  const entries = useMemo(() => {
    const visible = visibleColumns(list);
    return model ? visible.filter((entry) => model.columns.includes(entry.origin)) : visible;
  }, [list, model]);
  const ref = useRef(entries);
  ref.current = entries;
  const gridColumns = useMemo<GridColumn[]>(
    () =>
      entries.length > 0
        ? entries.map((entry) => ({ id: entry.origin, title: entry.name, width: entry.width }))
        : [{ id: '', title: '', width: 150 }],
    [entries],
  );
  // Which columns hold mostly numbers, read over the rows the page has fetched: again when a
  // block comes or goes, never while drawing nor at every edit (on a wide page that would cost
  // each keystroke a pass over every held cell).
  const held = model ? model.heldBlocks().join(',') : '';
  const numeric = useMemo(() => {
    if (!model) return new Set<string>();
    const rows = Array.from(model.fetchedRows(), (row) => row.cells);
    const mostly = mostlyNumericColumns(rows, model.columns.length);
    return new Set(model.columns.filter((_, index) => mostly[index]));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [model, held]);
  const drawHeader = useMemo(() => makeHeaderDrawer(entries, numeric), [entries, numeric]);
  const widths = useMemo(
    () => gridColumns.map((column) => ('width' in column ? column.width : 0)),
    [gridColumns],
  );
  return { entries, ref, gridColumns, drawHeader, widths };
}
