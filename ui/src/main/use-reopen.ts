import { useState, type Dispatch } from 'react';
import type { ConfirmDialogProps } from '../dialogs/confirm-dialog';
import type { ReopenDialogProps } from '../dialogs/reopen-dialog';
import { AUTO_REOPEN_OPTIONS, type ReopenOptions } from '../lib/reopen';
import type { SheetEntry, SheetListAction } from '../lib/sheet-list';
import { reopenSheet } from './sheet-operations';

export interface Reopen {
  /** Opens the dialog for `sheet`'s file, starting from the import's own detection. */
  open: (sheet: SheetEntry) => void;
  dialog: ReopenDialogProps;
  /** The question before edits are lost. */
  question: ConfirmDialogProps;
}

const LOSS_QUESTION = {
  title: '編集内容が失われます',
  lines: [
    'このシートで行った編集は、反映済みのものも含めて失われます。',
    'ファイルを読み込み直しますか？',
  ],
  confirm: '開き直す',
};

/**
 * "文字コードを指定して開き直す…": the dialog's choices, then, for a sheet with edits (applied
 * to its table or not), the question whether to lose them, then the file read again.
 */
export function useReopen(dispatch: Dispatch<SheetListAction>): Reopen {
  const [sheet, setSheet] = useState<SheetEntry | null>(null);
  // Kept after closing, so the dialog does not lose its path while it fades out.
  const [file, setFile] = useState('');
  const [options, setOptions] = useState<ReopenOptions>(AUTO_REOPEN_OPTIONS);
  const [asking, setAsking] = useState(false);

  const close = () => {
    setSheet(null);
    setAsking(false);
  };
  const run = () => {
    if (sheet) void reopenSheet(sheet, options, dispatch);
    close();
  };

  return {
    open: (next) => {
      setOptions(AUTO_REOPEN_OPTIONS);
      setAsking(false);
      setSheet(next);
      setFile(next.path);
    },
    dialog: {
      show: sheet !== null && !asking,
      file,
      options,
      onChange: setOptions,
      onCancel: close,
      onReopen: () => {
        if (sheet?.hasUnsavedChanges || sheet?.editsApplied) setAsking(true);
        else run();
      },
    },
    question: {
      show: sheet !== null && asking,
      ...LOSS_QUESTION,
      onCancel: close,
      onConfirm: run,
      testId: 'reopen-question',
    },
  };
}
