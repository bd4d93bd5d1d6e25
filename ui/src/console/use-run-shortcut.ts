import { useEffect } from 'react';
import { isComposingKey } from '../lib/keyboard-rules';

/** Control+Enter runs from anywhere in the window (Command+Enter only inside the editor). */
export function useRunShortcut(run: () => void) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.isTrusted || !event.ctrlKey || event.key !== 'Enter' || isComposingKey(event)) {
        return;
      }
      event.preventDefault();
      // The editor would otherwise take it as a line of its own.
      event.stopPropagation();
      run();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [run]);
}
