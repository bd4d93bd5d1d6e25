import type { Item } from '@glideapps/glide-data-grid';
import { useCallback, useEffect, useRef } from 'react';
import { centredScroll, columnSpan, rowSpan, spanInView, type Span } from '../lib/reveal';

export interface RevealGeometry {
  /** The grid's scrolling element. */
  scroller: () => HTMLElement | null;
  /** The grid's row height as of now: rows grow as they are fetched and measured. */
  rowHeight: () => number | ((row: number) => number);
  /** The widths of the grid's columns as of now. */
  columnWidths: () => readonly number[];
  /** The column headers' height, over the top of the scroll area. */
  headerHeight: number;
  /** The row headers' width, over the left of the scroll area. */
  markerWidth: number;
}

/**
 * A revealed cell is held in view while rows around it are fetched and grow to their text, which
 * moves it after the first jump: until the heights and the view stayed unchanged for QUIET_MS, and
 * at most for SETTLE_MS (a busy machine may take a while to fetch the rows).
 */
const QUIET_MS = 600;
const SETTLE_MS = 5000;

/**
 * Brings a cell into view: a cell out of view is centred, one wholly in view is left where it is.
 * The grid's own scrollTo cannot do this here: it measures from the grid's last drawn layout,
 * which lags behind the scroll position and the rows' heights, and the selection change that goes
 * with the jump scrolls once more from that same stale layout; far jumps then land anywhere.
 * Positions are therefore taken from the row heights and column widths themselves, and kept for a
 * moment while the rows coming into view settle, until the user scrolls, clicks or types.
 */
export function useRevealCell(geometry: RevealGeometry): (cell: Item) => void {
  const latest = useRef(geometry);
  latest.current = geometry;
  const stopRef = useRef<() => void>(() => undefined);
  useEffect(() => () => stopRef.current(), []);

  return useCallback((cell: Item) => {
    stopRef.current();
    const element = latest.current.scroller();
    if (!element) return;
    const [column, row] = cell;
    const axes = () => {
      const { rowHeight, columnWidths, headerHeight, markerWidth } = latest.current;
      return {
        vertical: {
          span: rowSpan(row, rowHeight()),
          view: { scroll: element.scrollTop, size: element.clientHeight - headerHeight },
        },
        horizontal: {
          span: columnSpan(column, columnWidths()),
          view: { scroll: element.scrollLeft, size: element.clientWidth - markerWidth },
        },
      };
    };
    // An axis on which the cell is out of view is centred; one on which it is seen is left alone
    // unless the cell slips out of view while rows settle.
    const start = axes();
    const centre = {
      vertical: !spanInView(start.vertical.span, start.vertical.view),
      horizontal: !spanInView(start.horizontal.span, start.horizontal.view),
    };
    /** Moves the view along one axis where needed; whether it moved. */
    const place = (
      axis: 'vertical' | 'horizontal',
      span: Span,
      view: { scroll: number; size: number },
    ): boolean => {
      if (!centre[axis] && spanInView(span, view)) return false;
      centre[axis] = true;
      const target = centredScroll(span, view);
      if (Math.abs(target - view.scroll) < 1) return false;
      if (axis === 'vertical') element.scrollTop = target;
      else element.scrollLeft = target;
      return true;
    };

    let frame = 0;
    const until = performance.now() + SETTLE_MS;
    let quietSince = performance.now();
    let heights = latest.current.rowHeight();
    const stop = () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('keydown', stop, true);
      window.removeEventListener('pointerdown', stop, true);
      element.removeEventListener('wheel', stop);
      stopRef.current = () => undefined;
    };
    stopRef.current = stop;
    window.addEventListener('keydown', stop, true);
    window.addEventListener('pointerdown', stop, true);
    element.addEventListener('wheel', stop, { passive: true });
    // From the next frame on: the selection change that goes with the jump scrolls the grid
    // itself first, and is then overruled here.
    const step = () => {
      const now = axes();
      const movedDown = place('vertical', now.vertical.span, now.vertical.view);
      const movedAcross = place('horizontal', now.horizontal.span, now.horizontal.view);
      // A new row-height function means rows were fetched or measured.
      const rowHeight = latest.current.rowHeight();
      const time = performance.now();
      if (movedDown || movedAcross || rowHeight !== heights) quietSince = time;
      heights = rowHeight;
      if (time >= until || time - quietSince >= QUIET_MS) stop();
      else frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
  }, []);
}
