/** The parts of a key event that decide whether the web view may act on it. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
}

const CONTROL_KEYS: ReadonlySet<string> = new Set(['s', 'f', 'r']);
const FUNCTION_KEY = /^F([1-9]|1[0-2])$/;

/**
 * Keys the web view itself would answer (reload, find, save page, stop, …), which would break
 * the illusion of a desktop program. The page's own handlers still see these keys.
 */
export function isReservedKey(press: KeyPress): boolean {
  if (press.key === 'Escape' || FUNCTION_KEY.test(press.key)) return true;
  return press.ctrlKey && CONTROL_KEYS.has(press.key.toLowerCase());
}

/** Control+F: shows or hides the grid's search bar. */
export function isSearchKey(press: KeyPress): boolean {
  return press.ctrlKey && press.key.toLowerCase() === 'f';
}

/** Control+S: the sheet view's quick save. */
export function isQuickSaveKey(press: KeyPress): boolean {
  return press.ctrlKey && press.key.toLowerCase() === 's';
}

/** The parts of a key event that tell whether it belongs to an input method's composition. */
export interface CompositionKey {
  key: string;
  keyCode: number;
  isComposing: boolean;
}

/**
 * Whether a key press belongs to an input method's composition (Japanese typed as kana and
 * converted): such a key, the Enter that confirms a conversion included, is the input method's
 * and must not also act on the page. WebKit does not always mark these keys `isComposing`; it
 * gives them keyCode 229 ("Process") all the same.
 */
export function isComposingKey(event: CompositionKey): boolean {
  return event.isComposing || event.keyCode === 229 || event.key === 'Process';
}
