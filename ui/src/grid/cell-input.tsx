import { forwardRef, useRef, type KeyboardEvent } from 'react';
import type { Rectangle } from '@glideapps/glide-data-grid';
import { isComposingKey } from '../lib/keyboard-rules';
import { IDLE_TEXT, fit, insertAtCaret } from './cell-input-element';
import { useCellEditor, type CellEditor, type Movement } from './use-cell-editor';
import { useCellInputHandle, type CellInputHandle } from './use-cell-input-handle';

export type { Movement } from './use-cell-editor';
export type { CellInputHandle } from './use-cell-input-handle';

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
  const editor = useCellEditor(input, { locate, onBegin, onFinish });
  const { editingRef, begin, finish, idle } = editor;
  useCellInputHandle(ref, input, editor);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const composing = isComposingKey(event.nativeEvent);
    if (editingRef.current) {
      if (!composing) editingKey(event, finish);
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
      data-editing={editor.editing ? 'true' : 'false'}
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
        editor.place(event.currentTarget, false);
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

/**
 * A key while editing (and not composing): Enter keeps the text and goes down, Alt+Enter or
 * Shift+Enter breaks the line, Tab keeps it and goes sideways, Escape keeps the cell.
 */
function editingKey(event: KeyboardEvent<HTMLTextAreaElement>, finish: CellEditor['finish']) {
  const element = event.currentTarget;
  if (event.key === 'Enter') {
    event.preventDefault();
    if (event.altKey || event.shiftKey) {
      insertAtCaret(element, '\n');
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
}
