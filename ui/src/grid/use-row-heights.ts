import type { Rectangle } from '@glideapps/glide-data-grid';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ColumnEntry } from '../lib/column-list';
import type { GridRow, PageModel } from '../lib/page-model';
import { RowHeights } from './row-heights';
import type { TextMeasure } from './text-measure';

export interface RowHeightsView {
  /** The grid's row-height function; a new one whenever a height changed. */
  rowHeight: (row: number) => number;
  /** Rows that come into view are measured before they are drawn. */
  onVisibleRegionChanged: (range: Rectangle) => void;
}

/**
 * Heights of the page's rows, grown to fit their wrapped text in the shown columns: the rows on
 * screen first (edited ones too, before the next frame), the rest in slices in the background.
 * `version` changes with every change of the rows.
 */
export function useRowHeights(
  model: PageModel | null,
  shown: readonly ColumnEntry[],
  measure: TextMeasure,
  version: number,
  baseHeight: number,
): RowHeightsView {
  const heights = useMemo(() => {
    if (!model) return null;
    const columns = shown.map((entry) => ({
      index: model.columns.indexOf(entry.origin),
      width: entry.width,
    }));
    return new RowHeights<GridRow>(
      () => model.rows,
      baseHeight,
      ({ cells }) => {
        let height = baseHeight;
        for (const { index, width } of columns) {
          const text = cells[index];
          if (text) height = Math.max(height, measure.cellHeight(text, width, baseHeight));
        }
        return height;
      },
    );
    // New widths or fonts: everything is measured again.
  }, [model, shown, measure, baseHeight]);
  const [heightsVersion, setHeightsVersion] = useState(0);
  const visibleRows = useRef({ y: 0, height: 40 });
  const grew = () => setHeightsVersion((value) => value + 1);

  useLayoutEffect(() => {
    if (!heights) return;
    const { y, height } = visibleRows.current;
    if (heights.measureRange(y - 10, y + height + 40)) grew();
  }, [heights, version]);

  useEffect(() => {
    if (!heights) return;
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const { changed, done } = heights.measureSome(2000);
      if (changed) grew();
      if (!done) timer = setTimeout(step, 30);
    };
    timer = setTimeout(step, 200);
    return () => clearTimeout(timer);
  }, [heights]);

  const rowHeight = useCallback(
    (row: number) => heights?.get(row) ?? baseHeight,
    // A new function, and so a new layout, after each measurement and each change of the rows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [heights, heightsVersion, version, baseHeight],
  );

  const onVisibleRegionChanged = useCallback(
    (range: Rectangle) => {
      visibleRows.current = { y: range.y, height: range.height };
      if (heights?.measureRange(range.y - 10, range.y + range.height + 40)) grew();
    },
    [heights],
  );

  return { rowHeight, onVisibleRegionChanged };
}
