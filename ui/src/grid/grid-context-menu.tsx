import type { GridAction } from '../lib/grid-actions';
import { useMenuFrame } from './use-menu-frame';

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
  const menu = useMenuFrame(x, y, onClose);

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
