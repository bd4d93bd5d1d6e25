import { useEffect, useState, type RefObject } from 'react';

/**
 * The grid's scroll area, once the grid has made it. The cell input lives inside it: the grid
 * then counts the input as focused for copy and cut, whose clipboard events it handles.
 */
export function useScrollerElement(container: RefObject<HTMLElement>): HTMLElement | null {
  const [element, setElement] = useState<HTMLElement | null>(null);
  useEffect(() => {
    let frame = 0;
    const find = () => {
      const found = container.current?.querySelector<HTMLElement>('.dvn-scroller');
      if (found) setElement(found);
      else frame = requestAnimationFrame(find);
    };
    find();
    return () => cancelAnimationFrame(frame);
  }, [container]);
  return element;
}
