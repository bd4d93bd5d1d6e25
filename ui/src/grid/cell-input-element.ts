import type { Rectangle } from '@glideapps/glide-data-grid';

/**
 * What the cell input holds while not editing: one invisible character, kept selected because
 * browsers send copy and cut only where something is selected.
 */
export const IDLE_TEXT = '\u200b';

/** The idle character is there and selected, so whatever is typed next replaces it. */
export function idleSelected(element: HTMLTextAreaElement): boolean {
  return (
    element.value === IDLE_TEXT &&
    element.selectionStart === 0 &&
    element.selectionEnd === IDLE_TEXT.length
  );
}

/** Puts the idle character in place, selected. */
export function showIdle(element: HTMLTextAreaElement) {
  element.value = IDLE_TEXT;
  element.select();
}

/** Grows the editor with its text, up to what the stylesheet allows. */
export function fit(element: HTMLTextAreaElement) {
  element.style.height = 'auto';
  element.style.height = `${element.scrollHeight}px`;
}

/** Puts `text` in place of the selection, the caret after it. */
export function insertAtCaret(element: HTMLTextAreaElement, text: string) {
  element.setRangeText(text, element.selectionStart, element.selectionEnd, 'end');
}

/** Moves the input onto the cell at `bounds`, and while editing makes it at least as big. */
export function placeOver(element: HTMLTextAreaElement, bounds: Rectangle, editing: boolean) {
  // An ancestor of the grid may be the frame of fixed positions instead of the window; measure
  // where the input landed and correct by the difference.
  element.style.left = `${bounds.x}px`;
  element.style.top = `${bounds.y}px`;
  const landed = element.getBoundingClientRect();
  element.style.left = `${2 * bounds.x - landed.x}px`;
  element.style.top = `${2 * bounds.y - landed.y}px`;
  element.style.minWidth = editing ? `${bounds.width}px` : '';
  element.style.minHeight = editing ? `${bounds.height}px` : '';
}
