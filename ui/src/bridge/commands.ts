/**
 * The backend's commands as the page sends them: each command's arguments and the reply it
 * resolves with. `invoke` takes only these names and these argument shapes, so a misspelt
 * command or a missing argument is a type error rather than a refusal at run time. The repository
 * README's command table is the protocol these types follow.
 */

/** A command that takes no arguments. */
export type NoArgs = Record<string, never>;

/** A page's sort as `invoke_select` reads it: at most one column, with its companion suffix. */
export type SortArgument = Record<string, string>;

/** One filter condition as the backend takes it: column, operator and an SQL value. */
export interface FilterCondition {
  column: string;
  operator: string;
  value: string;
}

/** How a page is read: its sheet, sort, filters and the slice of rows passing them. */
export interface PageArgs {
  table: string;
  columns: readonly string[];
  offset: number;
  /** 0: every row from `offset` on. */
  limit: number;
  order: SortArgument;
  filters: readonly FilterCondition[];
}

export interface InfoReply {
  total: number;
  columns: string[];
}

export interface SelectArgs extends PageArgs {
  /** The reply also tells `matched`, the live rows passing the filters. */
  count?: boolean;
}

export interface SelectReply {
  /** Live rows of the sheet. */
  total: number;
  /** Cell texts, row by row in the order of `columns`; null where nothing was ever written. */
  data: (string | null)[][];
  ids: number[];
  /** Each row's position in the sheet (from 1). */
  ordinals: number[];
  /** Each row's stored `ordinal`. */
  storedOrdinals: (number | null)[];
  /** Rows passing the filters, when asked for with `count`. */
  matched?: number;
}

export interface SearchArgs extends PageArgs {
  text: string;
  maxMatches?: number;
}

export interface SearchReply {
  /** Rows counted from the page's first row. */
  rows: readonly number[];
  /** Places in `columns`. */
  columns: readonly number[];
  /** The page holds more matches than were listed. */
  capped: boolean;
}

export interface SummarizeArgs extends PageArgs {
  /** `[first, count]` pairs of rows counted from the page's first row. */
  ranges: readonly (readonly [number, number])[];
}

export interface ProfileArgs {
  table: string;
  /** A text column, "col_3". */
  column: string;
  /** As `invoke_select` reads them; absent or []: every live row. */
  filters?: readonly FilterCondition[];
}

/**
 * One bar of a profile's histogram. `above` / `below` are the strict bounds that select exactly
 * its cells with ">" and "<" filters on the companion (`col_n_real`, `col_n_date`); null: no
 * filter needed on that side.
 */
export interface ProfileBin {
  from: number;
  to: number;
  count: number;
  above: number | null;
  below: number | null;
}

export interface ProfileDateBin extends ProfileBin {
  /** "2024-03-05", "2024-03", "2024", or "1900–1909" for a bar of several years. */
  label: string;
}

export interface ProfileReply {
  /** Live rows passing the filters. */
  rows: number;
  /** Of those, cells that are NULL or "". */
  empty: number;
  /** Distinct texts among the non-empty cells (exact). */
  distinct: number;
  /** Over the numeric companions; null when no cell has one. */
  numeric: {
    count: number;
    min: number;
    max: number;
    mean: number;
    median: number;
    bins: ProfileBin[];
  } | null;
  /** Over the date companions (Unix seconds, UTC); null when no cell has one. */
  date: {
    count: number;
    min: number;
    max: number;
    period: 'day' | 'month' | 'year';
    bins: ProfileDateBin[];
  } | null;
  /** The 10 most frequent non-empty texts, count descending, then value ascending. */
  common: { value: string; count: number }[];
}

export interface SummarizeReply {
  count: number;
  converted: number;
  /** A number, or "Infinity", "-Infinity" or "NaN". */
  sum: number | string;
}

/** Encodings a file is read in, as the import report names them. */
export type ImportEncoding = 'UTF-8' | 'UTF-16LE' | 'UTF-16BE' | 'Shift_JIS' | 'EUC-JP';
/** Field delimiters, as the characters themselves (a tab for tab-separated files). */
export type Delimiter = ',' | '\t' | ';' | '|';

export interface OpenArgs {
  file: string;
  /** Read the file in this encoding instead of detecting it. */
  encoding?: ImportEncoding;
  /** Split fields at this character instead of detecting it. */
  delimiter?: Delimiter;
}

export interface PreviewArgs extends OpenArgs {
  /** Rows wanted (default 20, at most 1000). */
  limit?: number;
}

/** invoke_preview's reply: what the import would make of the file's first rows. */
export interface PreviewReply {
  /** The encoding and delimiter used: the ones asked for, or those detected. */
  encoding: ImportEncoding;
  delimiter: Delimiter;
  rows: string[][];
}

/** invoke_original's reply: the file a sheet was opened from, as the import found it. */
export interface OriginalReply {
  file: string;
  encoding: ImportEncoding;
  /** The file began with a byte-order mark. */
  bom: boolean;
  delimiter: Delimiter;
  /** The line ending most line breaks used. */
  lineEnding: 'CRLF' | 'LF' | 'CR';
  /** The sheet's live rows now. */
  rows: number;
  /** The file's size or time differ from when it was read (or last saved back), or it is gone. */
  changed: boolean;
  /** Characters of the live rows the encoding cannot write, and the first of them (ten at most). */
  unmappable: number;
  samples: string[];
}

/** Encodings an export writes, as the backend names them. */
export type ExportEncoding = 'UTF-8' | 'Shift-JIS' | 'EUC-JP';
/** Line endings in the escaped spelling the backend reads, never as control characters. */
export type ExportLineEnding = '\\r\\n' | '\\n' | '\\r';
export type ExportQuoteMode = 'all' | 'required' | 'non-numeric';

export interface ExportArgs {
  filename: string;
  table: string;
  columns: string[];
  limit: number;
  offset: number;
  encoding: ExportEncoding;
  lineEnding: ExportLineEnding;
  quoteMode: ExportQuoteMode;
  bom: boolean;
  all: boolean;
  /** Absent: comma. */
  delimiter?: Delimiter;
  escapeNewline?: true;
  order?: SortArgument;
  filters?: FilterCondition[];
}

/** invoke_console_run's reply. */
export interface ConsoleRunReply {
  result: number;
  columns: string[];
  /** Rows stored so far. */
  rows: number;
  /** The statement has ended: `rows` is all of them. */
  done: boolean;
}

export interface ConsoleRowsArgs {
  result: number;
  offset: number;
  /** 0: every row from `offset` on. */
  limit: number;
  /** A column's place in the result: the rows come sorted by it. */
  sortColumn?: number;
  descending?: boolean;
}

/** invoke_console_rows's reply. */
export interface ConsoleRowsReply {
  rows: number;
  done: boolean;
  /** Why the statement failed after its first rows (the result then holds none). */
  error: string | null;
  data: string[][];
  /** Each row's number in the statement's order, from 1. */
  ids: number[];
}

/** A data column of a shared sheet: its table column and the name the user gave it, if any. */
export interface SharedColumn {
  column: string;
  name: string | null;
}

/** One open sheet as the main window tells the console of it (`invoke_share_sheets`). */
export interface SharedSheet {
  table: string;
  /** The sheet's whole name, as its tab shows it. */
  label: string;
  /** The file it was opened from; "" for a blank sheet. */
  file: string;
  columns: SharedColumn[];
}

/** Every command: its arguments and its reply. */
export interface Commands {
  invoke_init: { args: NoArgs; reply: string[] };
  invoke_open: { args: OpenArgs; reply: string };
  invoke_preview: { args: PreviewArgs; reply: PreviewReply };
  invoke_create_sheet: { args: { column: number; record: number }; reply: string };
  invoke_info: { args: { table: string }; reply: InfoReply };
  invoke_select: { args: SelectArgs; reply: SelectReply };
  invoke_search: { args: SearchArgs; reply: SearchReply };
  invoke_summarize: { args: SummarizeArgs; reply: SummarizeReply };
  invoke_profile: { args: ProfileArgs; reply: ProfileReply };
  invoke_update: { args: { table: string; list: readonly string[] }; reply: null };
  invoke_remove: { args: { table: string }; reply: null };
  invoke_export: { args: ExportArgs; reply: null };
  invoke_to_file_base: { args: { file: string }; reply: null };
  invoke_to_memory_base: { args: NoArgs; reply: null };
  invoke_table_name_change: { args: { old: string; new: string }; reply: null };
  invoke_query_console: {
    args: { query: string; header?: boolean; limit?: number };
    reply: string[][];
  };
  invoke_cancel_import: { args: { table: string }; reply: boolean };
  invoke_console_run: { args: { query: string }; reply: ConsoleRunReply };
  invoke_console_rows: { args: ConsoleRowsArgs; reply: ConsoleRowsReply };
  invoke_console_drop: {
    args: { results: readonly number[]; all?: never } | { all: true; results?: never };
    reply: null;
  };
  invoke_interrupt_console: { args: NoArgs; reply: boolean };
  /** null for a sheet not opened from a file. */
  invoke_original: { args: { table: string }; reply: OriginalReply | null };
  /** Starts writing the sheet over its file; told like an export. UTF-8 (with a mark) only. */
  invoke_save_original: { args: { table: string; encoding?: 'UTF-8' }; reply: null };
  /** Sends the main window's open sheets to every window as emit-sheets. */
  invoke_share_sheets: { args: { sheets: readonly SharedSheet[] }; reply: null };
  /** Asks the main window, through emit-sheets-wanted, to share its sheets again. */
  invoke_console_sheets: { args: NoArgs; reply: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<N extends CommandName> = Commands[N]['args'];
export type CommandReply<N extends CommandName> = Commands[N]['reply'];

/** The arguments after the name: optional for a command that takes none. */
export type ArgsOf<N extends CommandName> =
  NoArgs extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];
