import { useState } from 'react';
import { Dropdown, OverlayTrigger, Tooltip } from 'react-bootstrap';
import type { SheetEntry } from '../lib/sheet-list';

/** What the menu offers for the active sheet's file; an action left out is not offered. */
export interface SheetFileActions {
  /** "文字コードを指定して開き直す…" */
  onReopen?: () => void;
  /** "元のファイルに上書き保存" */
  onSaveOriginal?: () => void;
}

export interface SheetMenuProps extends SheetFileActions {
  sheets: readonly SheetEntry[];
  active: string | null;
  onActivate: (table: string) => void;
}

/**
 * Lists every sheet by its whole name (the tab strip may have cut or scrolled it away), and below
 * them what can be done with the active sheet's file.
 */
export function SheetMenu({
  sheets,
  active,
  onActivate,
  onReopen,
  onSaveOriginal,
}: SheetMenuProps) {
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
        {(onReopen || onSaveOriginal) && <Dropdown.Divider />}
        {onReopen && (
          <Dropdown.Item as="button" onClick={onReopen} data-testid="sheet-menu-reopen">
            <i className="bi bi-arrow-repeat tv-sheet-menu-check" aria-hidden="true" />
            <span>文字コードを指定して開き直す…</span>
          </Dropdown.Item>
        )}
        {onSaveOriginal && (
          <Dropdown.Item
            as="button"
            onClick={onSaveOriginal}
            data-testid="sheet-menu-save-original"
          >
            <i className="bi bi-floppy tv-sheet-menu-check" aria-hidden="true" />
            <span>元のファイルに上書き保存</span>
          </Dropdown.Item>
        )}
      </Dropdown.Menu>
    </Dropdown>
  );
}
