import { useLayoutEffect, useRef, type KeyboardEvent } from 'react';

export type Movement = readonly [-1 | 0 | 1, -1 | 0 | 1];

export interface CellEditorProps {
  /** The text the editor opens with, read at the moment it takes the focus. */
  value: () => string;
  /** Ends editing: the text to store (undefined to keep the cell as it was) and where to go next. */
  onFinish: (text: string | undefined, movement: Movement) => void;
  /** Pixel size of the cell being edited; the editor never gets smaller than the cell. */
  minWidth?: number;
  minHeight?: number;
}

/**
 * The text editor of a cell. It reads the text from the element itself when it commits, so a
 * key pressed a moment before Enter is never lost to a render that has not happened yet, and it
 * leaves Enter alone while an input method is composing (Japanese conversion uses Enter).
 * Alt+Enter or Shift+Enter puts a line break into the cell; leaving the editor keeps the text.
 */
export function CellEditor({ value, onFinish, minWidth, minHeight }: CellEditorProps) {
  const input = useRef<HTMLTextAreaElement>(null);
  const finished = useRef(false);

  const finish = (text: string | undefined, movement: Movement) => {
    if (finished.current) return;
    finished.current = true;
    onFinish(text, movement);
  };

  useLayoutEffect(() => {
    // Runs once, when the editor opens: text and focus in the same task, so no key falls between.
    const element = input.current;
    if (!element) return;
    element.value = value();
    element.focus();
    const end = element.value.length;
    element.setSelectionRange(end, end);
    fit(element);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const native = event.nativeEvent;
    if (native.isComposing || native.keyCode === 229) return;
    const element = event.currentTarget;
    if (event.key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      if (event.altKey || event.shiftKey) {
        element.setRangeText('\n', element.selectionStart, element.selectionEnd, 'end');
        fit(element);
        return;
      }
      finish(element.value, [0, 1]);
    } else if (event.key === 'Tab') {
      event.preventDefault();
      event.stopPropagation();
      finish(element.value, [event.shiftKey ? -1 : 1, 0]);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      finish(undefined, [0, 0]);
    }
  };

  return (
    <textarea
      ref={input}
      className="tv-cell-editor"
      data-testid="cell-editor"
      spellCheck={false}
      style={{ minWidth, minHeight }}
      onKeyDown={onKeyDown}
      onInput={(event) => fit(event.currentTarget)}
      onBlur={(event) => finish(event.currentTarget.value, [0, 0])}
    />
  );
}

/** Grows the editor with its text, up to what the stylesheet allows. */
function fit(element: HTMLTextAreaElement) {
  element.style.height = 'auto';
  element.style.height = `${element.scrollHeight}px`;
}
