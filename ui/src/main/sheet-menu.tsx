import { useState } from 'react';
import { Dropdown, OverlayTrigger, Tooltip } from 'react-bootstrap';
import type { SheetEntry } from '../lib/sheet-list';

export interface SheetMenuProps {
  sheets: readonly SheetEntry[];
  active: string | null;
  onActivate: (table: string) => void;
}

/** Lists every sheet by its whole name; the tab strip may have cut or scrolled it away. */
export function SheetMenu({ sheets, active, onActivate }: SheetMenuProps) {
  const [open, setOpen] = useState(false);
  const [hovered, setHovered] = useState(false);

  return (
    <Dropdown
      drop="up"
      show={open}
      onToggle={(next) => setOpen(next)}
      onSelect={(table) => {
        if (table !== null) onActivate(table);
      }}
    >
      {/* The tooltip would sit on top of the open menu, so it waits until the menu is closed. */}
      <OverlayTrigger
        placement="top"
        trigger="hover"
        show={hovered && !open}
        onToggle={setHovered}
        overlay={<Tooltip>シート切り替え</Tooltip>}
      >
        <Dropdown.Toggle
          as="button"
          bsPrefix="tv-icon-button"
          aria-label="シート切り替え"
          data-testid="sheet-menu"
        >
          <i className="bi bi-list" aria-hidden="true" />
        </Dropdown.Toggle>
      </OverlayTrigger>
      <Dropdown.Menu className="tv-sheet-menu" popperConfig={{ strategy: 'fixed' }}>
        {sheets.map((sheet) => {
          const isActive = sheet.table === active;
          return (
            <Dropdown.Item
              key={sheet.table}
              as="button"
              eventKey={sheet.table}
              active={isActive}
              data-testid="sheet-menu-item"
              data-table={sheet.table}
            >
              <i
                className={`bi bi-check-lg tv-sheet-menu-check${isActive ? '' : ' invisible'}`}
                aria-hidden="true"
              />
              <span>{sheet.name}</span>
            </Dropdown.Item>
          );
        })}
      </Dropdown.Menu>
    </Dropdown>
  );
}
