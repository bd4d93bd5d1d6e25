import { OverlayTrigger, Spinner, Tooltip } from 'react-bootstrap';
import { delimiterLine } from '../lib/delimiter';
import { encodingLine } from '../lib/import-report';
import { displayStatus, progressPercent, type SheetEntry } from '../lib/sheet-list';
import { tabLabel } from '../lib/tab-label';

export interface SheetTabProps {
  sheet: SheetEntry;
  active: boolean;
  onActivate: (table: string) => void;
  onClose: (table: string) => void;
}

export function SheetTab({ sheet, active, onActivate, onClose }: SheetTabProps) {
  const status = displayStatus(sheet);
  const tooltip = (
    <Tooltip className={sheet.failed ? 'tv-tooltip-failed' : undefined}>
      <div>{sheet.name}</div>
      {sheet.encoding && (
        <div className="tv-tooltip-encoding" data-testid="tab-encoding">
          {encodingLine(sheet.encoding)}
        </div>
      )}
      {sheet.delimiter !== undefined && (
        <div className="tv-tooltip-encoding" data-testid="tab-delimiter">
          {delimiterLine(sheet.delimiter)}
        </div>
      )}
      {sheet.failed && <div className="tv-tooltip-message">{sheet.failed.message}</div>}
    </Tooltip>
  );

  return (
    <div
      role="tab"
      aria-selected={active}
      aria-label={sheet.name}
      className={`tv-tab${active ? ' active' : ''}`}
      onClick={() => onActivate(sheet.table)}
      data-testid="sheet-tab"
      data-table={sheet.table}
      data-status={status}
      data-active={String(active)}
      data-name={sheet.name}
    >
      <OverlayTrigger placement="top" trigger="hover" overlay={tooltip}>
        <span className="tv-tab-main">
          {status === 'loading' &&
            (sheet.progress ? (
              <ProgressRing percent={progressPercent(sheet.progress)} />
            ) : (
              <Spinner animation="border" size="sm" className="tv-tab-spinner" role="status" />
            ))}
          {status === 'failed' && (
            <i className="bi bi-exclamation-triangle text-danger" aria-hidden="true" />
          )}
          <span className="tv-tab-label" data-testid="tab-label">
            {tabLabel(sheet.name)}
          </span>
          {sheet.hasUnsavedChanges && (
            <span
              className="tv-tab-unsaved"
              data-testid="tab-unsaved"
              aria-label="未反映の編集あり"
            />
          )}
        </span>
      </OverlayTrigger>
      <OverlayTrigger placement="top" trigger="hover" overlay={<Tooltip>閉じる</Tooltip>}>
        <button
          type="button"
          className="tv-tab-close"
          aria-label="閉じる"
          data-testid="tab-close"
          onClick={(event) => {
            event.stopPropagation();
            onClose(sheet.table);
          }}
        >
          <i className="bi bi-x" aria-hidden="true" />
        </button>
      </OverlayTrigger>
    </div>
  );
}

/** A small ring filling up as the file is read. */
function ProgressRing({ percent }: { percent: number }) {
  const radius = 6;
  const length = 2 * Math.PI * radius;
  return (
    <svg
      className="tv-tab-progress"
      viewBox="0 0 16 16"
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      aria-label="読み込み中"
      data-testid="tab-progress"
    >
      <circle className="tv-tab-progress-track" cx="8" cy="8" r={radius} />
      <circle
        className="tv-tab-progress-value"
        cx="8"
        cy="8"
        r={radius}
        strokeDasharray={length}
        strokeDashoffset={length * (1 - percent / 100)}
      />
    </svg>
  );
}
