import type { OriginalReply } from '../bridge/commands';
import { baseName } from './file-path';
import { groupDigits } from './paging';

/** What the user is asked before a sheet is written over the file it came from, in this order. */
export type SaveBackQuestion =
  | { kind: 'empty' }
  | { kind: 'changed' }
  | { kind: 'unmappable'; count: number; samples: readonly string[] };

/**
 * The questions the sheet's file calls for: a sheet without rows would empty the file, a file
 * changed since it was read would lose that change, and characters the file's encoding lacks can
 * only be kept by writing UTF-8 instead. None: the file is written at once.
 */
export function saveBackQuestions(original: OriginalReply): SaveBackQuestion[] {
  const questions: SaveBackQuestion[] = [];
  if (original.rows === 0) questions.push({ kind: 'empty' });
  if (original.changed) questions.push({ kind: 'changed' });
  if (original.unmappable > 0)
    questions.push({ kind: 'unmappable', count: original.unmappable, samples: original.samples });
  return questions;
}

/**
 * The encoding the save is asked for once every question was answered yes: UTF-8 when the user
 * took it over the file's own encoding, else none (the file's own).
 */
export function saveBackEncoding(questions: readonly SaveBackQuestion[]): 'UTF-8' | undefined {
  return questions.some((question) => question.kind === 'unmappable') ? 'UTF-8' : undefined;
}

export interface QuestionText {
  title: string;
  lines: string[];
  /** The button that goes on; "キャンセル" stops. */
  confirm: string;
}

/** The backend names at most this many of the characters; a full list may hold back more. */
const LISTED_SAMPLES = 10;

export function saveBackQuestionText(
  question: SaveBackQuestion,
  original: OriginalReply,
): QuestionText {
  const name = baseName(original.file);
  switch (question.kind) {
    case 'empty':
      return {
        title: 'シートに行がありません',
        lines: [
          'このシートには行が 1 行もありません。',
          `上書きすると、元のファイル（${name}）は空になります。`,
        ],
        confirm: '上書き保存',
      };
    case 'changed':
      return {
        title: '元のファイルが変更されています',
        lines: [
          `元のファイル（${name}）は、開いた後にほかのプログラムで変更されたか、削除されています。`,
          '上書きすると、その変更は失われます。',
        ],
        confirm: '上書き保存',
      };
    case 'unmappable': {
      const shown = question.samples.map((sample) => `「${sample}」`).join('');
      const more = question.samples.length >= LISTED_SAMPLES ? ' など' : '';
      const examples = shown ? `（${shown}${more}）` : '';
      return {
        title: '保存できない文字があります',
        lines: [
          `${groupDigits(question.count)} 文字は ${original.encoding} で表せません${examples}。`,
          'UTF-8（BOM付き）で保存すると、すべての文字をそのまま残せます。',
        ],
        confirm: 'UTF-8で保存',
      };
    }
  }
}

/** The toast's word once the file is written, naming it. */
export function saveBackDoneMessage(file: string, encoding: 'UTF-8' | undefined): string {
  return encoding === 'UTF-8'
    ? `元のファイルを UTF-8（BOM付き）で上書き保存しました: ${file}`
    : `元のファイルに上書き保存しました: ${file}`;
}
