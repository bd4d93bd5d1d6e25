import { Form, Spinner } from 'react-bootstrap';
import { STORAGE_MODES, canSwitchMode } from '../lib/storage-mode';
import { footerTexts } from '../lib/selection-summary';
import { ModeSwitchDialog } from './mode-switch-dialog';
import { useModeSwitch } from './use-mode-switch';
import { useStorageStatus } from './use-storage-status';

export interface StatusBarProps {
  sheets: readonly { status: string }[];
  /** A storage switch the backend refused, with its own text. */
  onSwitchFailed: (detail: string) => void;
}

/**
 * The strip along the bottom of the sheet view: where the database lives (and the switch that
 * moves it) on the left, a summary of the selected cells on the right.
 */
export function StatusBar({ sheets, onSwitchFailed }: StatusBarProps) {
  const { status } = useStorageStatus();
  const modeSwitch = useModeSwitch(onSwitchFailed);
  const enabled = canSwitchMode(sheets, modeSwitch.switching);
  const summary = footerTexts(status.footer);

  return (
    <div className="tv-status-bar" data-testid="status-bar">
      <Form.Check
        type="switch"
        id="storage-mode-switch"
        className="tv-mode-switch"
        label={STORAGE_MODES[modeSwitch.mode].name}
        checked={modeSwitch.mode === 'file'}
        disabled={!enabled}
        // The switch only opens the dialog; the mode changes once the database has moved.
        onChange={(event) => {
          event.preventDefault();
          modeSwitch.open();
        }}
        data-testid="storage-mode-switch"
      />
      <div className="tv-selection-summary" data-testid="selection-summary">
        {summary.map((text) => (
          <span key={text.slice(0, 2)}>{text}</span>
        ))}
        {status.footer.state === 'pending' && (
          <Spinner
            animation="border"
            className="tv-summary-spinner"
            role="status"
            aria-label="集計中"
            data-testid="selection-summary-pending"
          />
        )}
      </div>
      <ModeSwitchDialog
        show={modeSwitch.dialogOpen}
        current={modeSwitch.mode}
        onCancel={modeSwitch.cancel}
        onSwitch={modeSwitch.run}
      />
    </div>
  );
}
