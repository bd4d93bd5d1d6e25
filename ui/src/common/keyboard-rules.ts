import { isReservedKey } from '../lib/keyboard-rules';

/**
 * Stops the web view's own answers to reserved keys and its context menu. Listeners run in the
 * capture phase so nothing on the page can get ahead of them, and they only cancel the default:
 * the event still travels on, so the page's own shortcuts keep working. Returns the uninstaller.
 */
export function installKeyboardRules(): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (isReservedKey(event)) event.preventDefault();
  };
  const onContextMenu = (event: Event) => event.preventDefault();
  window.addEventListener('keydown', onKeyDown, true);
  document.addEventListener('contextmenu', onContextMenu, true);
  return () => {
    window.removeEventListener('keydown', onKeyDown, true);
    document.removeEventListener('contextmenu', onContextMenu, true);
  };
}
