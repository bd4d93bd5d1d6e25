import type { Delimiter } from '../bridge/commands';

export type { Delimiter };

/** Each delimiter's name as the window shows it. */
const DELIMITER_NAMES: Readonly<Record<Delimiter, string>> = {
  ',': 'カンマ',
  '\t': 'タブ',
  ';': 'セミコロン',
  '|': '縦棒',
};

/** The order the delimiters are offered in. */
const ALL_DELIMITERS: readonly Delimiter[] = [',', '\t', ';', '|'];

export function isDelimiter(text: unknown): text is Delimiter {
  return typeof text === 'string' && ALL_DELIMITERS.includes(text as Delimiter);
}

/** The delimiter's name; a character the window does not know is shown as it is. */
export function delimiterName(delimiter: string): string {
  return isDelimiter(delimiter) ? DELIMITER_NAMES[delimiter] : `「${delimiter}」`;
}

/** The tab tooltip's line naming the delimiter a file was parsed with. */
export function delimiterLine(delimiter: string): string {
  return `区切り文字: ${delimiterName(delimiter)}`;
}

const choice = (value: Delimiter) => ({ value, label: DELIMITER_NAMES[value] });

/** What an export may separate fields with. */
export const EXPORT_DELIMITER_CHOICES: readonly { value: Delimiter; label: string }[] = [
  choice(','),
  choice('\t'),
  choice(';'),
];

/** What a file may be read as separated by, besides letting the import detect it. */
export const IMPORT_DELIMITER_CHOICES: readonly { value: Delimiter; label: string }[] =
  ALL_DELIMITERS.map(choice);
