import { useState } from 'react';
import { invoke, type OriginalReply } from '../bridge';
import { useBusy } from '../common/use-busy';
import type { ConfirmDialogProps } from '../dialogs/confirm-dialog';
import {
  saveBackDoneMessage,
  saveBackEncoding,
  saveBackQuestionText,
  saveBackQuestions,
  type QuestionText,
  type SaveBackQuestion,
} from '../lib/save-original';
import type { SheetEntry } from '../lib/sheet-list';
import { useExportToast } from './use-export-toast';

export interface SaveOriginal {
  start: (sheet: SheetEntry) => void;
  /** The unapplied-edits question, as quick save asks it. */
  unapplied: { show: boolean; onCancel: () => void; onContinue: () => void };
  /** The questions the file calls for, one after another. */
  question: ConfirmDialogProps;
}

type Step =
  | { kind: 'unapplied'; table: string }
  | {
      kind: 'question';
      table: string;
      original: OriginalReply;
      questions: SaveBackQuestion[];
      index: number;
    };

/**
 * "元のファイルに上書き保存": edits not applied are asked about first, then the sheet's file is
 * looked at, the questions it calls for are asked in turn, and the sheet is written over it. The
 * write is followed by the export toast, which ends naming the file written.
 */
export function useSaveOriginal(): SaveOriginal {
  const [step, setStep] = useState<Step | null>(null);
  // The question on screen; kept after it is answered, so the dialog does not go blank while it
  // fades out.
  const [text, setText] = useState<QuestionText | null>(null);
  const ask = (next: Extract<Step, { kind: 'question' }>) => {
    setStep(next);
    setText(saveBackQuestionText(next.questions[next.index], next.original));
  };
  const { startExportToast, refuseExportToast, closeExportToast } = useExportToast();
  const { begin } = useBusy();

  const refuse = (message: string, error: unknown) => {
    console.error('上書き保存エラー:', error);
    refuseExportToast({ message, detail: String(error), saveBack: true });
  };

  const save = async (table: string, original: OriginalReply, encoding: 'UTF-8' | undefined) => {
    // Up before the request leaves: the finish may overtake the answer (as for an export).
    startExportToast(
      original.file,
      encoding ?? original.encoding,
      saveBackDoneMessage(original.file, encoding),
    );
    try {
      await invoke('invoke_save_original', { table, ...(encoding && { encoding }) });
    } catch (error) {
      closeExportToast();
      refuse('元のファイルに保存できませんでした。ファイルはそのままです。', error);
    }
  };

  const lookUp = async (table: string) => {
    let original: OriginalReply | null;
    const end = begin();
    try {
      original = await invoke('invoke_original', { table });
    } catch (error) {
      refuse('元のファイルの情報を読み取れませんでした。', error);
      return;
    } finally {
      end();
    }
    if (original === null) {
      refuse('このシートはファイルから開いたものではありません。', 'no original file');
      return;
    }
    const questions = saveBackQuestions(original);
    if (questions.length === 0) void save(table, original, undefined);
    else ask({ kind: 'question', table, original, questions, index: 0 });
  };

  const question = step?.kind === 'question' ? step : null;

  return {
    start: (sheet) => {
      if (sheet.hasUnsavedChanges) setStep({ kind: 'unapplied', table: sheet.table });
      else void lookUp(sheet.table);
    },
    unapplied: {
      show: step?.kind === 'unapplied',
      onCancel: () => setStep(null),
      onContinue: () => {
        if (step?.kind !== 'unapplied') return;
        setStep(null);
        void lookUp(step.table);
      },
    },
    question: {
      show: question !== null,
      title: text?.title ?? '',
      lines: text?.lines ?? [],
      confirm: text?.confirm ?? '',
      onCancel: () => setStep(null),
      onConfirm: () => {
        if (!question) return;
        const next = question.index + 1;
        if (next < question.questions.length) {
          ask({ ...question, index: next });
          return;
        }
        setStep(null);
        void save(question.table, question.original, saveBackEncoding(question.questions));
      },
      testId: 'save-original-question',
    },
  };
}
