import { useEffect, useRef } from 'react';
import type { SheetEntry } from '../lib/sheet-list';
import { IconButton } from './icon-button';
import { SheetMenu, type SheetFileActions } from './sheet-menu';
import { SheetTab } from './sheet-tab';
import { useSidewaysWheel } from './use-sideways-wheel';

export interface TabBarProps extends SheetFileActions {
  sheets: readonly SheetEntry[];
  active: string | null;
  onAdd: () => void;
  onActivate: (table: string) => void;
  onClose: (table: string) => void;
}

export function TabBar({
  sheets,
  active,
  onAdd,
  onActivate,
  onClose,
  ...fileActions
}: TabBarProps) {
  const strip = useRef<HTMLDivElement>(null);
  useSidewaysWheel(strip);

  // A sheet picked from the menu may sit off to the side: bring its tab into sight. Done by hand
  // because scrollIntoView would also move the page, which must never scroll.
  useEffect(() => {
    const container = strip.current;
    if (!container || active === null) return;
    const tab = container.querySelector<HTMLElement>(`[data-table="${CSS.escape(active)}"]`);
    if (!tab) return;
    const left = tab.offsetLeft;
    const right = left + tab.offsetWidth;
    if (left < container.scrollLeft) container.scrollLeft = left;
    else if (right > container.scrollLeft + container.clientWidth)
      container.scrollLeft = right - container.clientWidth;
  }, [active, sheets.length]);

  return (
    <div className="tv-tab-bar">
      <IconButton
        icon="bi-plus-lg"
        tooltip="新しいシートを追加"
        onClick={onAdd}
        testId="add-sheet"
      />
      <SheetMenu sheets={sheets} active={active} onActivate={onActivate} {...fileActions} />
      <div className="tv-tab-strip" role="tablist" ref={strip} data-testid="tab-strip">
        {sheets.map((sheet) => (
          <SheetTab
            key={sheet.table}
            sheet={sheet}
            active={sheet.table === active}
            onActivate={onActivate}
            onClose={onClose}
          />
        ))}
      </div>
    </div>
  );
}
