import { useKeyboardRules } from '../common/use-keyboard-rules';
import { useSystemTheme } from '../common/use-system-theme';

/** The SQL console window. For now it only carries the program's look and key rules. */
export function ConsolePage() {
  useSystemTheme();
  useKeyboardRules();
  return (
    <div className="tv-console" data-testid="console-page">
      <h1 className="tv-console-title">
        <i className="bi bi-terminal me-2" aria-hidden="true" />
        SQLコンソール
      </h1>
    </div>
  );
}
