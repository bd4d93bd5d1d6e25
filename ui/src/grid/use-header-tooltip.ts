import type { GridMouseEventArgs } from '@glideapps/glide-data-grid';
import { useState } from 'react';
import { headerButtonAt, headerButtons } from '../lib/header-buttons';

/**
 * The tooltip of the profile button drawn in a column header: the canvas has no element to hang
 * one on, so the pointer's moves over the header tell where it is.
 */
export function useHeaderTooltip() {
  const [place, setPlace] = useState<{ x: number; y: number } | null>(null);

  const onMouseMove = (event: GridMouseEventArgs) => {
    if (event.kind !== 'header') {
      setPlace(null);
      return;
    }
    const { width, height } = event.bounds;
    if (headerButtonAt(width, height, event.localEventX, event.localEventY) !== 'profile') {
      setPlace(null);
      return;
    }
    const box = headerButtons(event.bounds).profile;
    setPlace((old) => {
      const x = box.x + box.width / 2;
      const y = box.y + box.height + 4;
      return old && old.x === x && old.y === y ? old : { x, y };
    });
  };

  return { place, onMouseMove, hide: () => setPlace(null) };
}
