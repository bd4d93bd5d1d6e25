import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import { useAlive } from '../common/use-alive';
import { setColumnWidths, type ColumnEntry } from '../lib/column-list';
import { measuredWidths } from '../lib/column-widths';
import { BLOCK_ROWS, type PageModel } from '../lib/page-model';
import type { TextMeasure } from './text-measure';

export interface ColumnSizingOptions {
  /** The column list as of now; `setColumns` keeps it current. */
  columnsRef: MutableRefObject<ColumnEntry[]>;
  setColumns: (columns: ColumnEntry[]) => void;
  measure: TextMeasure;
  /** Whether the columns still wait for their first sizing (no widths of the sheet kept yet). */
  autoSizePending: boolean;
}

export interface ColumnSizing {
  /** The columns are about to take their measured widths (the first page's 100 ms). */
  sizing: boolean;
  /** Sizes the columns to a page just put in place. */
  fit: (page: PageModel) => void;
}

/**
 * Column widths measured from a page's first rows. On the sheet's first page every column takes
 * its measured width, a moment after the rows show; on later pages a column only grows, and a
 * column the user sized is left as it is.
 */
export function useColumnSizing(options: ColumnSizingOptions): ColumnSizing {
  const latest = useRef(options);
  latest.current = options;
  const pending = useRef(options.autoSizePending);
  const [sizing, setSizing] = useState(false);
  const alive = useAlive();

  const fitColumns = useCallback(
    (page: PageModel, first: boolean) => {
      if (!alive.current) return;
      const { columnsRef, setColumns, measure } = latest.current;
      const list = columnsRef.current;
      const rows = [];
      for (let index = 0; index < Math.min(page.length, BLOCK_ROWS); index++) {
        const row = page.row(index);
        if (row) rows.push(row);
      }
      const widths = measuredWidths(list, { columns: page.columns, rows }, measure, first);
      if (first) {
        pending.current = false;
        setSizing(false);
      }
      if (widths.size === 0) return;
      setColumns(setColumnWidths(list, widths));
    },
    [alive],
  );

  const fit = useCallback(
    (page: PageModel) => {
      if (pending.current) {
        setSizing(true);
        setTimeout(() => fitColumns(page, true), 100);
      } else {
        fitColumns(page, false);
      }
    },
    [fitColumns],
  );

  return { sizing, fit };
}
