import type { ColumnEntry } from '../lib/column-list';
import { ColumnProfilePanel } from './column-profile-panel';
import { HeaderMenu } from './header-menu';
import type { ColumnProfile } from './use-column-profile';
import type { useHeaderMenu } from './use-header-menu';

export interface ProfileAreaProps {
  columns: readonly ColumnEntry[];
  profile: ColumnProfile;
  headerMenu: ReturnType<typeof useHeaderMenu>;
  /** Where the profile button's tooltip points, while the pointer is on one. */
  tooltip: { x: number; y: number } | null;
  openFilter: (entry: ColumnEntry) => void;
}

/** The ways into a column's profile (the header's menu, its button's tooltip) and the panel. */
export function ProfileArea({
  columns,
  profile,
  headerMenu,
  tooltip,
  openFilter,
}: ProfileAreaProps) {
  const { menu } = headerMenu;
  const shown = columns.find((entry) => entry.origin === profile.origin);
  return (
    <>
      {tooltip && (
        <div
          className="tooltip bs-tooltip-bottom show tv-header-tooltip"
          role="tooltip"
          style={{ left: tooltip.x, top: tooltip.y }}
          data-testid="profile-tooltip"
        >
          <div className="tooltip-arrow" />
          <div className="tooltip-inner">列のプロファイル</div>
        </div>
      )}
      {menu && (
        <HeaderMenu
          x={menu.x}
          y={menu.y}
          onClose={headerMenu.close}
          onProfile={() => profile.open(menu.origin)}
          onFilter={() => {
            const entry = columns.find((item) => item.origin === menu.origin);
            if (entry) openFilter(entry);
          }}
        />
      )}
      {profile.origin !== null && (
        <ColumnProfilePanel profile={profile} name={shown?.name ?? profile.origin} />
      )}
    </>
  );
}
