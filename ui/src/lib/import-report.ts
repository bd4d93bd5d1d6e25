import type { ImportReportPayload } from '../bridge/events';

/** The tab tooltip's line naming the encoding a file was read in. */
export function encodingLine(encoding: string): string {
  return `文字コード: ${encoding}`;
}

/**
 * What the user must be told of an import that lost or changed text, one sentence per kind of
 * loss; null when nothing was lost.
 */
export function importWarning(report: ImportReportPayload): string[] | null {
  const sentences: string[] = [];
  if (report.droppedLines > 0) {
    const numbers = report.droppedLineNumbers.join(', ');
    const more = report.droppedLines > report.droppedLineNumbers.length ? ' ほか' : '';
    const where = numbers ? `: ${numbers} 行目${more}` : '';
    sentences.push(
      `${report.droppedLines} 行を読み込めませんでした（引用符が閉じていません${where}）`,
    );
  }
  if (report.replacements > 0)
    sentences.push(
      `${report.replacements} 文字を読み取れず「\uFFFD」に置き換えました（文字コード ${report.encoding} として読み込みました）`,
    );
  return sentences.length > 0 ? sentences : null;
}
