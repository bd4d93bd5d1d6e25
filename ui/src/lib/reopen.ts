import type { ImportEncoding, OpenArgs, PreviewArgs, PreviewReply } from '../bridge/commands';
import { IMPORT_DELIMITER_CHOICES, delimiterName, type Delimiter } from './delimiter';

/** A choice of the reopen dialog: a fixed encoding or delimiter, or the import's own detection. */
export type Detected = 'auto';

/** How the user asks for a file to be read again. */
export interface ReopenOptions {
  encoding: ImportEncoding | Detected;
  delimiter: Delimiter | Detected;
}

export const AUTO_REOPEN_OPTIONS: Readonly<ReopenOptions> = { encoding: 'auto', delimiter: 'auto' };

const AUTO = { value: 'auto', label: '自動' } as const;

export const REOPEN_ENCODING_CHOICES: readonly {
  value: ImportEncoding | Detected;
  label: string;
}[] = [
  AUTO,
  ...(['UTF-8', 'UTF-16LE', 'UTF-16BE', 'Shift_JIS', 'EUC-JP'] as const).map((value) => ({
    value,
    label: value,
  })),
];

export const REOPEN_DELIMITER_CHOICES: readonly { value: Delimiter | Detected; label: string }[] = [
  AUTO,
  ...IMPORT_DELIMITER_CHOICES,
];

/** How many rows the preview shows. */
export const PREVIEW_ROWS = 20;

/** The `invoke_open` request: "自動" leaves the choice to the import's detection. */
export function reopenArgs(file: string, options: ReopenOptions): OpenArgs {
  return {
    file,
    ...(options.encoding !== 'auto' && { encoding: options.encoding }),
    ...(options.delimiter !== 'auto' && { delimiter: options.delimiter }),
  };
}

export function previewArgs(file: string, options: ReopenOptions): PreviewArgs {
  return { ...reopenArgs(file, options), limit: PREVIEW_ROWS };
}

/**
 * What the detection found, for the choices left to it ("自動"); null when both were chosen by
 * the user.
 */
export function detectedLine(options: ReopenOptions, reply: PreviewReply): string | null {
  const found: string[] = [];
  if (options.encoding === 'auto') found.push(`文字コード ${reply.encoding}`);
  if (options.delimiter === 'auto') found.push(`区切り文字 ${delimiterName(reply.delimiter)}`);
  return found.length > 0 ? `自動判定の結果: ${found.join('、')}` : null;
}

/** The number of columns the preview table needs: its widest row's. */
export function previewColumns(rows: readonly (readonly string[])[]): number {
  return rows.reduce((widest, row) => Math.max(widest, row.length), 0);
}
