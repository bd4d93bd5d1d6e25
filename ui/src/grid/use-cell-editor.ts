import { useRef, useState, type RefObject } from 'react';
import type { Rectangle } from '@glideapps/glide-data-grid';
import { fit, idleSelected, placeOver, showIdle } from './cell-input-element';

export type Movement = readonly [-1 | 0 | 1, -1 | 0 | 1];

export interface CellEditorOptions {
  /** Where the current cell is on screen, if there is one. */
  locate: () => Rectangle | null;
  /** Editing starts. */
  onBegin: () => void;
  /** Editing ends: the text to store (undefined to keep the cell) and where to go next. */
  onFinish: (text: string | undefined, movement: Movement) => void;
}

/**
 * The cell input's two states, idle (holding the focus over the current cell) and editing, and
 * the moves between them. Whether it edits is known at once through `editingRef`, before React
 * renders, since the key that starts editing is handled in the same event.
 */
export function useCellEditor(
  input: RefObject<HTMLTextAreaElement>,
  { locate, onBegin, onFinish }: CellEditorOptions,
) {
  const editingRef = useRef(false);
  const [editing, setEditing] = useState(false);

  /** Moves the input onto the current cell; false when no cell is current. */
  const place = (element: HTMLTextAreaElement, editing: boolean): boolean => {
    const bounds = locate();
    if (!bounds) return false;
    placeOver(element, bounds, editing);
    return true;
  };

  /** Opens the editor with `text`, or for typing when `text` is undefined. */
  const begin = (text: string | undefined) => {
    const element = input.current;
    if (!element || !place(element, true)) return;
    // Synchronously, before the key that started editing is inserted or composed.
    editingRef.current = true;
    onBegin();
    element.dataset.editing = 'true';
    setEditing(true);
    if (text !== undefined) {
      element.value = text;
      element.focus({ preventScroll: true });
      element.setSelectionRange(text.length, text.length);
    } else if (!idleSelected(element)) {
      element.value = '';
    }
    // For typing, the selected idle character is left as it is: the key or the input method's
    // text replaces it. Setting the value or the selection now would make the web view reset
    // the input method, which then commits the first key of a word as a plain letter.
    fit(element);
  };

  const finish = (text: string | undefined, movement: Movement) => {
    const element = input.current;
    if (!editingRef.current || !element) return;
    editingRef.current = false;
    element.dataset.editing = 'false';
    element.style.height = '';
    element.style.minWidth = '';
    element.style.minHeight = '';
    setEditing(false);
    idle();
    onFinish(text, movement);
  };

  /** While not editing, the idle character is in the input, selected. */
  const idle = () => {
    const element = input.current;
    if (!element || editingRef.current) return;
    showIdle(element);
  };

  return { editing, editingRef, place, begin, finish, idle };
}

export type CellEditor = ReturnType<typeof useCellEditor>;
