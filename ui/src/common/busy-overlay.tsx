import { useEffect, useState } from 'react';

/** A wait shorter than this shows nothing: the overlay takes input unseen until then. */
export const BUSY_SHOWN_AFTER_MS = 200;

/**
 * Covers the whole window and swallows every click and key while the program works. It comes
 * into sight only when the work takes a moment: a page that answers at once is not veiled and
 * unveiled around it, and its blur is not drawn for nothing.
 */
export function BusyOverlay() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), BUSY_SHOWN_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div
      className={shown ? 'tv-busy' : 'tv-busy tv-busy-unseen'}
      data-testid="busy-overlay"
      role="alertdialog"
      aria-busy="true"
      aria-label="データを処理しています..."
      tabIndex={-1}
      ref={(node) => node?.focus()}
      onKeyDown={(event) => event.preventDefault()}
    >
      <div className="tv-busy-content">
        <div className="tv-busy-icon">
          <i className="bi bi-file-earmark-spreadsheet" aria-hidden="true" />
          <span className="tv-busy-spinner" aria-hidden="true" />
        </div>
        <h1 className="tv-busy-title">Tabvista</h1>
        <p className="tv-busy-text">データを処理しています...</p>
        <div className="tv-busy-track" aria-hidden="true">
          <div className="tv-busy-bar" />
        </div>
      </div>
    </div>
  );
}
