import type { HeaderClickedEventArgs } from '@glideapps/glide-data-grid';
import { useState, type MutableRefObject } from 'react';
import type { ColumnEntry } from '../lib/column-list';

/** Where a column header's context menu is open, and for which column. */
export function useHeaderMenu(shownRef: MutableRefObject<ColumnEntry[]>) {
  const [menu, setMenu] = useState<{ x: number; y: number; origin: string } | null>(null);

  const onHeaderContextMenu = (column: number, event: HeaderClickedEventArgs) => {
    event.preventDefault();
    const origin = shownRef.current[column]?.origin;
    if (origin === undefined) return;
    setMenu({
      x: event.bounds.x + event.localEventX,
      y: event.bounds.y + event.localEventY,
      origin,
    });
  };

  return { menu, onHeaderContextMenu, close: () => setMenu(null) };
}
