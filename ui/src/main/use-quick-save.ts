import { useEffect, useRef, useState } from 'react';
import { isQuickSaveKey } from '../lib/keyboard-rules';
import type { SheetEntry } from '../lib/sheet-list';
import { saveSheetAsCsv } from './quick-save';

export interface QuickSave {
  /** The unapplied-edits question is on screen. */
  confirming: boolean;
  cancel: () => void;
  proceed: () => void;
}

/**
 * Control+S saves the active sheet as CSV while `enabled` (a sheet is shown and no dialog is
 * open). A sheet with edits not yet in its table asks first.
 */
export function useQuickSave(sheet: SheetEntry | null, enabled: boolean): QuickSave {
  const [pending, setPending] = useState<SheetEntry | null>(null);
  const current = useRef(sheet);
  current.current = sheet;
  const listening = enabled && sheet !== null;

  useEffect(() => {
    if (!listening) return;
    const onKeyDown = (event: KeyboardEvent) => {
      // The grid's cell input hands keys on to the grid as copies: only the press itself saves,
      // or one Control+S would write the file twice.
      if (!isQuickSaveKey(event) || event.repeat || !event.isTrusted) return;
      // Not while a dialog is up, whichever view opened it (the sheet's own export settings
      // included): the save dialog would open over it. Bootstrap marks the page while a modal
      // is shown.
      if (document.body.classList.contains('modal-open')) return;
      const target = current.current;
      if (!target) return;
      if (target.hasUnsavedChanges) setPending(target);
      else void saveSheetAsCsv(target);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [listening]);

  return {
    confirming: pending !== null,
    cancel: () => setPending(null),
    proceed: () => {
      setPending(null);
      if (pending) void saveSheetAsCsv(pending);
    },
  };
}
