import type {
  ExportArgs,
  ExportEncoding,
  ExportLineEnding,
  ExportQuoteMode,
  FilterCondition,
  SortArgument,
} from '../bridge/commands';
import { visibleColumns, type ColumnEntry } from './column-list';
import { delimiterName, type Delimiter } from './delimiter';
import { CSV_FILTERS } from './quick-save';

export type { ExportEncoding, ExportLineEnding, ExportQuoteMode };

/** What the export settings dialog asks for. */
export interface ExportOptions {
  encoding: ExportEncoding;
  /** The switch as the user left it; only UTF-8 files get a byte-order mark. */
  bom: boolean;
  lineEnding: ExportLineEnding;
  /** What separates the fields of a line. */
  delimiter: Delimiter;
  quoteMode: ExportQuoteMode;
  /** Line breaks inside values written as backslash and n. */
  escapeNewline: boolean;
  /** The whole sheet; otherwise only the page the grid shows. */
  all: boolean;
}

export const DEFAULT_EXPORT_OPTIONS: Readonly<ExportOptions> = {
  encoding: 'UTF-8',
  bom: true,
  lineEnding: '\\r\\n',
  delimiter: ',',
  quoteMode: 'all',
  escapeNewline: false,
  all: true,
};

export const ENCODING_CHOICES: readonly { value: ExportEncoding; label: string }[] = [
  { value: 'UTF-8', label: 'UTF-8 (推奨)' },
  { value: 'Shift-JIS', label: 'Shift_JIS' },
  { value: 'EUC-JP', label: 'EUC-JP' },
];

// The labels show the escapes as text, backslashes included.
export const LINE_ENDING_CHOICES: readonly { value: ExportLineEnding; label: string }[] = [
  { value: '\\r\\n', label: 'CRLF (\\r\\n) - Windows' },
  { value: '\\n', label: 'LF (\\n) - Unix/Linux' },
  { value: '\\r', label: 'CR (\\r) - Mac Classic' },
];

export const QUOTE_MODE_CHOICES: readonly {
  value: ExportQuoteMode;
  label: string;
  hint: string;
}[] = [
  { value: 'all', label: 'すべて囲む', hint: 'すべての値をダブルクオートで囲みます' },
  {
    value: 'required',
    label: '必要な場合のみ囲む',
    hint: 'カンマ・改行・ダブルクオートを含む値のみ囲みます',
  },
  { value: 'non-numeric', label: '数値以外を囲む', hint: '数値以外の値をダブルクオートで囲みます' },
];

/** A byte-order mark only means something in UTF-8, so the switch is offered only there. */
export function bomOffered(encoding: ExportEncoding): boolean {
  return encoding === 'UTF-8';
}

/**
 * What the quote mode does. "Required" quotes the values that hold the chosen delimiter, so its
 * hint names that one rather than always the comma.
 */
export function quoteModeHint(mode: ExportQuoteMode, delimiter: Delimiter = ','): string {
  const hint = QUOTE_MODE_CHOICES.find((choice) => choice.value === mode)?.hint ?? '';
  return mode === 'required' ? hint.replace('カンマ', delimiterName(delimiter)) : hint;
}

export function allRowsHint(all: boolean): string {
  return all ? 'すべてのデータを出力' : '現在表示中のデータのみ出力';
}

/** What each position of the 全件出力 switch writes, shown under it. */
export const ALL_ROWS_MEANINGS: readonly { all: boolean; text: string }[] = [
  { all: true, text: 'オン：シートの全行を元の順序で出力（並べ替え・絞り込みは適用しない）' },
  { all: false, text: 'オフ：表示中のページを、並べ替え・絞り込み後の表示順で出力' },
];

/** The options as the dialog hands them over: no byte-order mark outside UTF-8. */
export function handedOverOptions(options: ExportOptions): ExportOptions {
  return bomOffered(options.encoding) ? { ...options } : { ...options, bom: false };
}

/** What the grid view tells the export about the sheet it shows, read when the export starts. */
export interface ExportSource {
  table: string;
  /** Table columns of the visible entries, in the order the grid shows them. */
  columns: string[];
  /** The grid's page size (0 for all rows) and the offset of its page. */
  pageSize: number;
  offset: number;
  /** The sort and filters the shown page was read with, as invoke_select took them. */
  order?: SortArgument;
  filters?: FilterCondition[];
}

/** How the page on screen was read: its sort, filters and first row. */
export interface ShownPage {
  order: SortArgument;
  filters: readonly FilterCondition[];
  offset: number;
}

/**
 * The export source of a grid view: its sheet, its visible columns in list order, its page. The
 * page is the one the grid loaded (`shown`), so the rows written are the rows on screen even when
 * the sort or filters were changed since; before any page is loaded, the paging alone.
 */
export function exportSource(
  table: string,
  list: readonly ColumnEntry[],
  paging: { pageSize: number; offset: number },
  shown?: ShownPage | null,
): ExportSource {
  const source: ExportSource = {
    table,
    columns: visibleColumns(list).map((entry) => entry.origin),
    pageSize: paging.pageSize,
    offset: shown ? shown.offset : paging.offset,
  };
  if (shown) {
    source.order = { ...shown.order };
    source.filters = [...shown.filters];
  }
  return source;
}

/**
 * The `invoke_export` request. The page's slice goes along even when `all` is on (the backend
 * then ignores it). Only the shown page takes the page's sort and filters, so that its rows come
 * out as the grid shows them. `escapeNewline` is left out unless wanted, so the request stays the
 * plain one every backend understands.
 */
export function exportArgs(
  filename: string,
  source: ExportSource,
  options: ExportOptions,
): ExportArgs {
  const handed = handedOverOptions(options);
  const args: ExportArgs = {
    filename,
    table: source.table,
    columns: [...source.columns],
    limit: source.pageSize,
    offset: source.offset,
    encoding: handed.encoding,
    lineEnding: handed.lineEnding,
    delimiter: handed.delimiter,
    quoteMode: handed.quoteMode,
    bom: handed.bom,
    all: handed.all,
  };
  if (handed.escapeNewline) args.escapeNewline = true;
  if (!handed.all) {
    if (source.order) args.order = { ...source.order };
    if (source.filters) args.filters = [...source.filters];
  }
  return args;
}

/** The save dialog starts in the Documents folder, offering only CSV files. */
export function exportSaveDialogOptions(documentsDir: string) {
  return { defaultPath: documentsDir, filters: CSV_FILTERS };
}
