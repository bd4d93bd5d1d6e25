import { useCallback, useRef, useState } from 'react';

export interface UnappliedGuard {
  /** Runs `action` at once, or after the user agreed to drop the edits not applied. */
  guard: (action: () => void) => void;
  /** Props for the unapplied-edits dialog that asks. */
  dialog: { show: boolean; onCancel: () => void; onContinue: () => void };
}

/**
 * Asks before an action that would drop edits not yet applied; `hasEdits` is read when the
 * action is asked for. "キャンセル" forgets the action, "このまま続ける" runs it.
 */
export function useUnappliedGuard(hasEdits: () => boolean): UnappliedGuard {
  const [pending, setPending] = useState<{ action: () => void } | null>(null);
  const check = useRef(hasEdits);
  check.current = hasEdits;

  const guard = useCallback((action: () => void) => {
    if (check.current()) setPending({ action });
    else action();
  }, []);

  return {
    guard,
    dialog: {
      show: pending !== null,
      onCancel: () => setPending(null),
      onContinue: () => {
        setPending(null);
        pending?.action();
      },
    },
  };
}
