export const COLUMN_RANGE = { min: 1, max: 50, initial: 5 } as const;
export const RECORD_RANGE = { min: 1, max: 10_000, initial: 100 } as const;

/**
 * Reads a number field the way the user means it: the whole number spelled by the leading
 * digits (with an optional sign), ignoring whatever follows. Text that spells no number, such as
 * an emptied field, counts as 1 so that the preview never shows a blank.
 */
export function parseLeadingInteger(text: string): number {
  const match = /^\s*([+-]?\d+)/.exec(text);
  if (!match) return 1;
  return Number(match[1]);
}

export function canCreateSheet(columns: number, records: number): boolean {
  return (
    Number.isInteger(columns) &&
    Number.isInteger(records) &&
    columns >= COLUMN_RANGE.min &&
    columns <= COLUMN_RANGE.max &&
    records >= RECORD_RANGE.min &&
    records <= RECORD_RANGE.max
  );
}

/** The name a blank sheet is listed under. */
export function blankSheetName(columns: number, records: number): string {
  return `新しいシート (${columns}列×${records}行)`;
}

/** The line under the fields telling what "作成" will make. */
export function newSheetSummary(columns: number, records: number): string {
  return `${columns}列 × ${records}行の空のシートが作成されます`;
}
