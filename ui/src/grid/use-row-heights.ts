import type { Rectangle } from '@glideapps/glide-data-grid';
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ColumnEntry } from '../lib/column-list';
import type { PageModel } from '../lib/page-model';
import { RowHeights, type HeightChange } from './row-heights';
import type { TextMeasure } from './text-measure';

export interface RowHeightsView {
  /**
   * The grid's row height: a number while every row has the base height (the grid then finds
   * rows by arithmetic), a function, new whenever a height changed, once some row is taller.
   */
  rowHeight: number | ((row: number) => number);
  /** Rows that come into view are fetched and measured before they are drawn. */
  onVisibleRegionChanged: (range: Rectangle) => void;
}

export interface RowHeightsOptions {
  model: PageModel | null;
  shown: readonly ColumnEntry[];
  measure: TextMeasure;
  /** Changes with every change of the rows, fetched blocks included. */
  version: number;
  baseHeight: number;
  /** The grid's scrolling element, moved to keep the rows in view in place. */
  scroller: () => HTMLElement | null;
  /** The grid shows the rows [first, last]. */
  onRowsShown: (first: number, last: number) => void;
}

/**
 * Heights of the page's rows, grown to fit their wrapped text in the shown columns, measured as
 * they come into view (edited ones too, before the next frame). When rows above the first one in
 * view change height the view is moved by as much, so the row the user is looking at stays put;
 * a view at the very end stays at the end.
 */
export function useRowHeights(options: RowHeightsOptions): RowHeightsView {
  const { model, shown, measure, version, baseHeight } = options;
  const latest = useRef(options);
  latest.current = options;
  const heights = useMemo(() => {
    if (!model) return null;
    const columns = shown.map((entry) => ({
      index: model.columns.indexOf(entry.origin),
      width: entry.width,
    }));
    return new RowHeights(model, baseHeight, ({ cells }) => {
      let height = baseHeight;
      for (const { index, width } of columns) {
        const text = cells[index];
        if (text) height = Math.max(height, measure.cellHeight(text, width, baseHeight));
      }
      return height;
    });
    // New widths or fonts: everything is measured again.
  }, [model, shown, measure, baseHeight]);
  const [heightsVersion, setHeightsVersion] = useState(0);
  const visibleRows = useRef({ y: 0, height: 40 });
  /** How far to move the view once the grid took the new heights, or 'end' to stay at the end. */
  const shift = useRef<number | 'end'>(0);
  const atEnd = useRef(false);

  const measureVisible = useCallback(() => {
    if (!heights) return;
    const { y, height } = visibleRows.current;
    const changes: HeightChange[] = heights.measureRange(y - 10, y + height + 40);
    if (changes.length === 0) return;
    // A view scrolled to the end stays there, whatever grew: the user went to the last row.
    if (atEnd.current) shift.current = 'end';
    else if (shift.current !== 'end') {
      for (const change of changes) if (change.index < y) shift.current += change.by;
    }
    setHeightsVersion((value) => value + 1);
  }, [heights]);

  useLayoutEffect(measureVisible, [measureVisible, version]);

  // Runs after the grid took the new heights, before the frame is drawn.
  useLayoutEffect(() => {
    const element = latest.current.scroller();
    const by = shift.current;
    shift.current = 0;
    if (!element || by === 0) return;
    if (by !== 'end') {
      element.scrollTop += by;
      return;
    }
    element.scrollTop = element.scrollHeight;
    // The grid may take the new heights into its scroll area only with its next frame.
    requestAnimationFrame(() => {
      if (atEnd.current) element.scrollTop = element.scrollHeight;
    });
  }, [heightsVersion]);

  const tall = heights?.tall ?? false;
  const rowHeight = useMemo(
    () => {
      if (!tall || !heights) return baseHeight;
      const table = heights.snapshot();
      return (row: number) => table[row] || baseHeight;
    },
    // A new function, and so a new layout, after each measurement and each change of the rows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [heights, tall, heightsVersion, version, baseHeight],
  );

  const onVisibleRegionChanged = useCallback(
    (range: Rectangle) => {
      visibleRows.current = { y: range.y, height: range.height };
      // Taken as the view moves, before rows that come into view are measured and grow. Rows
      // measured on the way may already have pushed the end a little further than a jump to the
      // bottom reached, so the last half screen counts as the end.
      const element = latest.current.scroller();
      atEnd.current =
        element !== null &&
        element.scrollTop > 0 &&
        element.scrollHeight - element.clientHeight - element.scrollTop <= element.clientHeight / 2;
      latest.current.onRowsShown(range.y, range.y + range.height);
      measureVisible();
    },
    [measureVisible],
  );

  return { rowHeight, onVisibleRegionChanged };
}
