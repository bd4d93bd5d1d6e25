import { useEffect, type RefObject } from 'react';

/**
 * Turns the mouse wheel into sideways scrolling over an element (twice the wheel's movement,
 * so a few notches cross many tabs). React's wheel handlers are passive and cannot stop the
 * page from scrolling, hence the native listener.
 */
export function useSidewaysWheel(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      element.scrollLeft += event.deltaY * 2;
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, [ref]);
}
