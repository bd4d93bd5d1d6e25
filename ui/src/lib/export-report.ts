import type { ExportReportPayload } from '../bridge/events';
import { groupDigits } from './paging';

/** How many of the characters the encoding lacks the message names. */
const SHOWN_SAMPLES = 5;

/** The encoding as the user chose it in the export settings ('Shift-JIS' is Shift_JIS). */
function encodingName(encoding: string): string {
  return encoding === 'Shift-JIS' ? 'Shift_JIS' : encoding;
}

/** The note for rows left out of the file because all their cells were empty; null for none. */
export function blankRowsMessage(report: ExportReportPayload): string | null {
  const rows = report.blankRows ?? 0;
  return rows > 0 ? `空の行 ${groupDigits(rows)} 行は出力されませんでした。` : null;
}

/**
 * The export toast's note for characters the chosen encoding could not hold: how many, the first
 * few of them, and that UTF-8 keeps them all. Null when every character was written as it is.
 *
 * `encoding` is the `encoding` the export was sent with ('Shift-JIS', 'EUC-JP', 'UTF-8').
 */
export function exportReportMessage(report: ExportReportPayload, encoding: string): string | null {
  if (report.unmappable <= 0) return null;
  const shown = report.samples.slice(0, SHOWN_SAMPLES).map((sample) => `「${sample}」`);
  const more = report.samples.length > SHOWN_SAMPLES ? ' など' : '';
  const examples = shown.length > 0 ? `（${shown.join('')}${more}）` : '';
  return (
    `${report.unmappable} 文字は ${encodingName(encoding)} で表せないため、` +
    `「&#番号;」の形で書き出しました${examples}。` +
    'そのまま保存するには UTF-8 で書き出してください。'
  );
}
