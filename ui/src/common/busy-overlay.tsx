/** Covers the whole window and swallows every click and key while the program works. */
export function BusyOverlay() {
  return (
    <div
      className="tv-busy"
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
