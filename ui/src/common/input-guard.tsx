/**
 * Swallows every click and key without covering the window, like the busy overlay but unseen:
 * the page is on screen and the rest of its answer is a moment away.
 */
export function InputGuard() {
  return (
    <div
      className="tv-input-guard"
      data-testid="input-guard"
      aria-busy="true"
      tabIndex={-1}
      ref={(node) => node?.focus()}
      onKeyDown={(event) => event.preventDefault()}
    />
  );
}
