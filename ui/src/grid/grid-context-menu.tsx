import { useEffect, useRef } from 'react';
import type { GridAction } from '../lib/grid-actions';

/** Clearing cells has its keys (Delete, Backspace) but no menu entry. */
export type MenuAction = Exclude<GridAction, 'clear'>;

const ENTRIES: readonly (readonly [MenuAction, string, string])[][] = [
  [
    ['cut', '切り取り', 'bi-scissors'],
    ['copy', 'コピー', 'bi-copy'],
    ['paste', '貼り付け', 'bi-clipboard'],
  ],
  [
    ['insertAbove', '行を上に挿入', 'bi-arrow-bar-up'],
    ['insertBelow', '行を下に挿入', 'bi-arrow-bar-down'],
  ],
  [['deleteRows', '行を削除', 'bi-trash']],
  [
    ['undo', '元に戻す', 'bi-arrow-counterclockwise'],
    ['redo', 'やり直し', 'bi-arrow-clockwise'],
  ],
];

export interface GridContextMenuProps {
  x: number;
  y: number;
  enabled: Record<MenuAction, boolean>;
  onAction: (action: MenuAction) => void;
  onClose: () => void;
}

/** The grid's own context menu, opened where the user right-clicked. */
export function GridContextMenu({ x, y, enabled, onAction, onClose }: GridContextMenuProps) {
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

  // Keep the whole menu inside the window, opening up or left near an edge.
  useEffect(() => {
    const element = menu.current;
    if (!element) return;
    const { width, height } = element.getBoundingClientRect();
    element.style.left = `${Math.max(0, Math.min(x, window.innerWidth - width - 2))}px`;
    element.style.top = `${Math.max(0, y + height > window.innerHeight ? y - height : y)}px`;
  }, [x, y]);

  return (
    <div
      ref={menu}
      className="dropdown-menu show tv-grid-menu"
      style={{ left: x, top: y }}
      role="menu"
      data-testid="grid-menu"
    >
      {ENTRIES.map((group, index) => (
        <div key={index}>
          {index > 0 && <hr className="dropdown-divider" />}
          {group.map(([action, label, icon]) => (
            <button
              key={action}
              type="button"
              role="menuitem"
              className="dropdown-item"
              disabled={!enabled[action]}
              data-testid={`grid-menu-${action}`}
              onClick={() => {
                onClose();
                onAction(action);
              }}
            >
              <i className={`bi ${icon} me-2`} aria-hidden="true" />
              {label}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
