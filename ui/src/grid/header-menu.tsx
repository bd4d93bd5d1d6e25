import { useMenuFrame } from './use-menu-frame';

export interface HeaderMenuProps {
  x: number;
  y: number;
  onProfile: () => void;
  onFilter: () => void;
  onClose: () => void;
}

/** The context menu of a column header: the column's profile and its sort and filter dialog. */
export function HeaderMenu({ x, y, onProfile, onFilter, onClose }: HeaderMenuProps) {
  const menu = useMenuFrame(x, y, onClose);
  const entries = [
    ['profile', '列のプロファイル', 'bi-bar-chart-line', onProfile],
    ['filter', '並べ替え・フィルタ...', 'bi-funnel', onFilter],
  ] as const;
  return (
    <div
      ref={menu}
      className="dropdown-menu show tv-grid-menu"
      style={{ left: x, top: y }}
      role="menu"
      data-testid="header-menu"
    >
      {entries.map(([key, label, icon, run]) => (
        <button
          key={key}
          type="button"
          role="menuitem"
          className="dropdown-item"
          data-testid={`header-menu-${key}`}
          onClick={() => {
            onClose();
            run();
          }}
        >
          <i className={`bi ${icon} me-2`} aria-hidden="true" />
          {label}
        </button>
      ))}
    </div>
  );
}
