import { useImperativeHandle, type Ref, type RefObject } from 'react';
import { fit, insertAtCaret } from './cell-input-element';
import type { CellEditor } from './use-cell-editor';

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

/** What the grid may ask of the cell input. */
export function useCellInputHandle(
  ref: Ref<CellInputHandle>,
  input: RefObject<HTMLTextAreaElement>,
  { editingRef, begin, finish, idle }: CellEditor,
) {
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
      insertAtCaret(element, text);
      element.focus({ preventScroll: true });
      fit(element);
    },
    editing: () => editingRef.current,
    commit: () => {
      const element = input.current;
      if (element) finish(element.value, [0, 0]);
    },
  }));
}
