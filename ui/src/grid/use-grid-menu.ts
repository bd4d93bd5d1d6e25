import type { CellClickedEventArgs, Item } from '@glideapps/glide-data-grid';
import { useRef, useState, type MutableRefObject } from 'react';
import type { GridAction } from '../lib/grid-actions';
import { selectionContains, type Selection } from '../lib/grid-selection';

/**
 * The grid's context menu: where it is open, opening it on a cell (selecting the cell unless it
 * is part of the selection), and running a chosen entry.
 */
export function useGridMenu(
  selectionRef: MutableRefObject<Selection>,
  selectCell: (cell: Item) => void,
  run: (action: GridAction) => Promise<void>,
  /** The keyboard goes back to the grid once an entry has run. */
  refocus: () => void,
) {
  const [position, setPosition] = useState<{ x: number; y: number } | null>(null);
  /** When the menu was last asked for: the grid counts a right click and a left click as a
   *  double click. */
  const lastOpened = useRef(-Infinity);

  const onCellContextMenu = (cell: Item, event: CellClickedEventArgs) => {
    event.preventDefault();
    lastOpened.current = performance.now();
    if (!selectionContains(selectionRef.current, cell)) selectCell(cell);
    setPosition({ x: event.bounds.x + event.localEventX, y: event.bounds.y + event.localEventY });
  };

  const onAction = async (action: GridAction) => {
    await run(action);
    refocus();
  };

  return { position, lastOpened, onCellContextMenu, onAction, close: () => setPosition(null) };
}
