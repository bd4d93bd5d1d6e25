import { useCallback, useRef } from 'react';

interface ScrollPosition {
  left: number;
  top: number;
}

export interface KeptScroll {
  /** The next load shows its page from the top: another page is not the one scrolled before. */
  startAtTop: () => void;
  /** Where the load now starting puts the view back to (null: nowhere, there is no grid yet). */
  take: () => ScrollPosition | null;
  /** Puts the view back once the loaded page is drawn. */
  restore: (position: ScrollPosition | null) => void;
}

/** The grid's scroll position across a page load: kept on a reload, the top on another page. */
export function useKeptScroll(scroller: () => HTMLElement | null): KeptScroll {
  const latest = useRef(scroller);
  latest.current = scroller;
  const fromTop = useRef(false);

  const startAtTop = useCallback(() => {
    fromTop.current = true;
  }, []);

  const take = useCallback(() => {
    const scroll = latest.current();
    const position = fromTop.current
      ? { left: 0, top: 0 }
      : scroll && { left: scroll.scrollLeft, top: scroll.scrollTop };
    fromTop.current = false;
    return position;
  }, []);

  const restore = useCallback((position: ScrollPosition | null) => {
    requestAnimationFrame(() => {
      const element = latest.current();
      if (element && position) {
        element.scrollLeft = position.left;
        element.scrollTop = position.top;
      }
    });
  }, []);

  return { startAtTop, take, restore };
}
