/** The strip along the bottom of the sheet view; its contents arrive with the grid. */
export function StatusBar() {
  return <div className="tv-status-bar" data-testid="status-bar" />;
}
