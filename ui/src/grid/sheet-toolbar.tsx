import { useState } from 'react';
import { Dropdown, OverlayTrigger, Tooltip } from 'react-bootstrap';
import { SlotTooltip } from '../common/slot-tooltip';
import {
  PAGE_SIZES,
  canGoNext,
  canGoPrevious,
  pageSizeLabel,
  pagedRows,
  rangeText,
  totalText,
} from '../lib/paging';

interface ToolbarButtonProps {
  icon: string;
  tooltip: string;
  onClick?: () => void;
  disabled?: boolean;
  warning?: boolean;
  /** The click opens a dialog over the toolbar. */
  opensDialog?: boolean;
  testId: string;
}

function ToolbarButton({
  icon,
  tooltip,
  onClick,
  disabled,
  warning,
  opensDialog,
  testId,
}: ToolbarButtonProps) {
  return (
    <SlotTooltip
      text={tooltip}
      placement="bottom"
      disabled={disabled}
      // The tooltip would cover the dialog's corner (its close button) until the pointer moves.
      hideOnClick={opensDialog}
      slotClassName="tv-toolbar-slot"
    >
      <button
        type="button"
        className={`btn btn-sm tv-toolbar-button${warning ? ' btn-warning' : ''}`}
        aria-label={tooltip}
        disabled={disabled}
        onClick={() => onClick?.()}
        data-testid={testId}
      >
        <i className={`bi ${icon}`} aria-hidden="true" />
      </button>
    </SlotTooltip>
  );
}

export interface SheetToolbarProps {
  offset: number;
  pageSize: number;
  total: number;
  /** Rows passing the page's filters, or null while no filter is set. */
  matched: number | null;
  rows: number;
  hasEdits: boolean;
  onFirst: () => void;
  onPrevious: () => void;
  onNext: () => void;
  onLast: () => void;
  onPageSize: (size: number) => void;
  onReload: () => void;
  onApply: () => void;
  onConsole: () => void;
  /** Absent until the dialogs behind these buttons are part of the program. */
  onAdvanced?: () => void;
  onExport?: () => void;
}

/** Paging, reload and apply on the left; the sheet's wider tools and the row counts on the right. */
export function SheetToolbar(props: SheetToolbarProps) {
  const { offset, pageSize, total, matched, rows, hasEdits } = props;
  const count = pagedRows(total, matched);
  // Nothing to page through: a filter that no row passes, or an empty sheet.
  const nowhere = count === 0 && offset === 0;
  const [menuOpen, setMenuOpen] = useState(false);
  const [sizeTooltip, setSizeTooltip] = useState(false);
  return (
    <div className="tv-sheet-toolbar" data-testid="sheet-toolbar">
      <div className="tv-toolbar-group">
        <ToolbarButton
          icon="bi-chevron-double-left"
          tooltip="最初のデータまで移動する"
          onClick={props.onFirst}
          disabled={nowhere}
          testId="page-first"
        />
        <ToolbarButton
          icon="bi-chevron-left"
          tooltip="前のページを表示する"
          onClick={props.onPrevious}
          disabled={!canGoPrevious(offset)}
          testId="page-previous"
        />
        <Dropdown
          onSelect={(key) => key !== null && props.onPageSize(Number(key))}
          onToggle={(open) => {
            setMenuOpen(open);
            if (open) setSizeTooltip(false);
          }}
        >
          <OverlayTrigger
            placement="bottom"
            trigger="hover"
            // The tooltip would lie over the menu's first entry.
            show={sizeTooltip && !menuOpen}
            onToggle={setSizeTooltip}
            overlay={<Tooltip>表示件数を変更する</Tooltip>}
          >
            <Dropdown.Toggle
              size="sm"
              variant="outline-secondary"
              className="tv-page-size"
              data-testid="page-size"
            >
              {pageSizeLabel(pageSize)}
            </Dropdown.Toggle>
          </OverlayTrigger>
          <Dropdown.Menu>
            {PAGE_SIZES.map((size) => (
              <Dropdown.Item
                key={size}
                eventKey={String(size)}
                active={size === pageSize}
                data-testid={`page-size-${size}`}
              >
                {pageSizeLabel(size)}
              </Dropdown.Item>
            ))}
          </Dropdown.Menu>
        </Dropdown>
        <ToolbarButton
          icon="bi-chevron-right"
          tooltip="次のページを表示する"
          onClick={props.onNext}
          disabled={!canGoNext(offset, pageSize, count)}
          testId="page-next"
        />
        <ToolbarButton
          icon="bi-chevron-double-right"
          tooltip="最後のデータまで移動する"
          onClick={props.onLast}
          disabled={nowhere}
          testId="page-last"
        />
        <ToolbarButton
          icon="bi-arrow-clockwise"
          tooltip="再度データを取得する"
          onClick={props.onReload}
          testId="reload"
        />
        <ToolbarButton
          icon="bi-arrow-up"
          tooltip="修正を SQLite に反映する"
          onClick={props.onApply}
          disabled={!hasEdits}
          warning={hasEdits}
          testId="apply"
        />
      </div>
      <div className="tv-toolbar-group">
        <ToolbarButton
          icon="bi-list"
          tooltip="高度な機能を使用する"
          onClick={props.onAdvanced}
          disabled={!props.onAdvanced}
          opensDialog
          testId="advanced"
        />
        <ToolbarButton
          icon="bi-database"
          tooltip="任意のSQLを実行"
          onClick={props.onConsole}
          testId="open-console"
        />
        <span className="tv-range-text" data-testid="range-text">
          {rangeText(offset, pageSize, count, rows)}
        </span>
        <span className="tv-total-text" data-testid="total-text">
          {totalText(total, matched)}
        </span>
        <ToolbarButton
          icon="bi-box-arrow-up-right"
          tooltip="CSVファイルをエクスポート"
          onClick={props.onExport}
          disabled={!props.onExport}
          opensDialog
          testId="export"
        />
      </div>
    </div>
  );
}
