import { forwardRef, useImperativeHandle, useRef, useState, type KeyboardEvent } from 'react';
import type { Rectangle } from '@glideapps/glide-data-grid';
import { isComposingKey } from '../lib/keyboard-rules';

export type Movement = readonly [-1 | 0 | 1, -1 | 0 | 1];

export interface CellInputHandle {
  /** Takes the keyboard focus (while not editing, the grid's keys arrive here). */
  focus(): void;
  /** Runs the browser's copy or cut, as the keyboard shortcut would. */
  clipboard(command: 'copy' | 'cut'): void;
  /** Opens the editor on the current cell with `text`. */
  edit(text: string): void;
  /** Puts typed text into the open editor at the caret, as the key itself would. */
  type(text: string): void;
  editing(): boolean;
  /** Ends editing and keeps the text (a click elsewhere in the grid). */
  commit(): void;
}

export interface CellInputProps {
  /** Where the current cell is on screen, if there is one; the input sits there so that an input
   *  method's candidate window opens beside the cell. */
  locate: () => Rectangle | null;
  /** Editing starts, by typing or by `edit`. */
  onBegin: () => void;
  /** Keys that do not start typing (arrows, Delete, shortcuts) while not editing; copy and cut
   *  must be left to the browser, whose clipboard events the grid fills. */
  onGridKey: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  /** Ends editing: the text to store (undefined to keep the cell) and where to go next. */
  onFinish: (text: string | undefined, movement: Movement) => void;
}

/**
 * The grid's keyboard entry and cell editor in one text area. While no cell is being edited it
 * is invisible but holds the focus, so the desktop's input method is already listening when the
 * user starts typing: the first key of a Japanese word is composed like the rest, and typing
 * replaces the cell as in a spreadsheet. Keys that are not text are handed to the grid.
 *
 * It reads the text from the element itself when it commits, so a key pressed a moment before
 * Enter is never lost, and leaves Enter alone while an input method is composing. Alt+Enter or
 * Shift+Enter puts a line break into the cell; leaving the editor keeps the text.
 */
export const CellInput = forwardRef<CellInputHandle, CellInputProps>(function CellInput(
  { locate, onGridKey, onBegin, onFinish },
  ref,
) {
  const input = useRef<HTMLTextAreaElement>(null);
  const editingRef = useRef(false);
  const [editing, setEditing] = useState(false);

  /** Moves the input onto the current cell; false when no cell is current. */
  const place = (element: HTMLTextAreaElement, editing: boolean): boolean => {
    const bounds = locate();
    if (!bounds) return false;
    // An ancestor of the grid may be the frame of fixed positions instead of the window; measure
    // where the input landed and correct by the difference.
    element.style.left = `${bounds.x}px`;
    element.style.top = `${bounds.y}px`;
    const landed = element.getBoundingClientRect();
    element.style.left = `${2 * bounds.x - landed.x}px`;
    element.style.top = `${2 * bounds.y - landed.y}px`;
    element.style.minWidth = editing ? `${bounds.width}px` : '';
    element.style.minHeight = editing ? `${bounds.height}px` : '';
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

  /**
   * While not editing, the input holds one selected invisible character: browsers send copy and
   * cut only where something is selected.
   */
  const idle = () => {
    const element = input.current;
    if (!element || editingRef.current) return;
    element.value = IDLE_TEXT;
    element.select();
  };

  useImperativeHandle(ref, () => ({
    focus: () => {
      input.current?.focus({ preventScroll: true });
      idle();
    },
    clipboard: (command) => {
      if (editingRef.current) return;
      input.current?.focus({ preventScroll: true });
      idle();
      document.execCommand(command);
      idle();
    },
    edit: begin,
    type: (text) => {
      const element = input.current;
      if (!element || !editingRef.current) return;
      element.setRangeText(text, element.selectionStart, element.selectionEnd, 'end');
      element.focus({ preventScroll: true });
      fit(element);
    },
    editing: () => editingRef.current,
    commit: () => {
      const element = input.current;
      if (element) finish(element.value, [0, 0]);
    },
  }));

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const composing = isComposingKey(event.nativeEvent);
    const element = event.currentTarget;
    if (editingRef.current) {
      if (composing) return;
      if (event.key === 'Enter') {
        event.preventDefault();
        if (event.altKey || event.shiftKey) {
          element.setRangeText('\n', element.selectionStart, element.selectionEnd, 'end');
          fit(element);
          return;
        }
        finish(element.value, [0, 1]);
      } else if (event.key === 'Tab') {
        event.preventDefault();
        finish(element.value, [event.shiftKey ? -1 : 1, 0]);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        finish(undefined, [0, 0]);
      }
      return;
    }
    const shortcut = event.ctrlKey || event.metaKey;
    const printable = !shortcut && !event.altKey && [...event.key].length === 1;
    if (composing || printable) {
      // The key itself goes into the empty editor by the browser's (or input method's) own hand.
      begin(undefined);
      if (!editingRef.current) event.preventDefault();
      return;
    }
    onGridKey(event);
  };

  return (
    <textarea
      ref={input}
      className="tv-cell-input"
      data-testid="cell-input"
      data-editing={editing ? 'true' : 'false'}
      spellCheck={false}
      autoComplete="off"
      onKeyDown={onKeyDown}
      onCompositionStart={() => {
        if (!editingRef.current) begin(undefined);
      }}
      onInput={(event) => {
        if (editingRef.current) fit(event.currentTarget);
        // A cut takes the idle character away; put it back.
        else if (event.currentTarget.value !== IDLE_TEXT) idle();
      }}
      onFocus={(event) => {
        place(event.currentTarget, false);
        idle();
      }}
      onBlur={(event) => {
        const element = event.currentTarget;
        // The grid hands the focus to its canvas a frame after its own changes; that is not the
        // user leaving the editor (a click in the grid commits through `commit` first).
        const to = event.relatedTarget as HTMLElement | null;
        if (editingRef.current && to?.closest?.('canvas')) {
          requestAnimationFrame(() => element.focus({ preventScroll: true }));
          return;
        }
        finish(element.value, [0, 0]);
      }}
    />
  );
});

const IDLE_TEXT = '\u200b';

/** The idle character is there and selected, so whatever is typed next replaces it. */
function idleSelected(element: HTMLTextAreaElement): boolean {
  return (
    element.value === IDLE_TEXT &&
    element.selectionStart === 0 &&
    element.selectionEnd === IDLE_TEXT.length
  );
}

/** Grows the editor with its text, up to what the stylesheet allows. */
function fit(element: HTMLTextAreaElement) {
  element.style.height = 'auto';
  element.style.height = `${element.scrollHeight}px`;
}
