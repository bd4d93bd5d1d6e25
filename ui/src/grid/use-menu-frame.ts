import { useEffect, useRef } from 'react';

/**
 * A context menu opened at a point: it closes on a press outside it, on Escape and when the
 * window is resized, and keeps inside the window, opening up or left near an edge.
 */
export function useMenuFrame(x: number, y: number, onClose: () => void) {
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('pointerdown', onPointerDown, true);
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('resize', onClose);
    return () => {
      window.removeEventListener('pointerdown', onPointerDown, true);
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('resize', onClose);
    };
  }, [onClose]);

  useEffect(() => {
    const element = menu.current;
    if (!element) return;
    const { width, height } = element.getBoundingClientRect();
    element.style.left = `${Math.max(0, Math.min(x, window.innerWidth - width - 2))}px`;
    element.style.top = `${Math.max(0, y + height > window.innerHeight ? y - height : y)}px`;
  }, [x, y]);

  return menu;
}
