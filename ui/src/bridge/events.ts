/** Payloads of the events the backend and the shell send to the page. */

import type { SharedSheet } from './commands';

export const EMIT_OPEN = 'emit-open';
export const EMIT_FIRST = 'emit-first';
export const EMIT_FINISH = 'emit-finish';
export const EMIT_ERROR = 'emit-error';
export const EMIT_IMPORT_REPORT = 'emit-import-report';
export const EMIT_EXPORT_REPORT = 'emit-export-report';
export const EMIT_PROGRESS = 'emit-progress';
export const EMIT_SHEETS = 'emit-sheets';
export const EMIT_SHEETS_WANTED = 'emit-sheets-wanted';

/** emit-sheets: the main window's open sheets, in tab order. */
export interface SheetsPayload {
  sheets: SharedSheet[];
}

/** emit-progress: how far a file's import has come. */
export interface ProgressPayload {
  table: string;
  bytesRead: number;
  bytesTotal: number;
  rows: number;
}
export const SHELL_DROP = 'shell-drop';
/** Files another start of the program handed to this window (payload as shell-drop's). */
export const SHELL_OPEN = 'shell-open';

/** emit-open: the table of a sheet that is now complete. */
export type OpenPayload = string;

export interface ErrorPayload {
  kind: 'import' | 'create' | 'export';
  table: string;
  file: string;
  /** The library's own text (often English): shown only as detail. */
  message: string;
  /** What went wrong, in Japanese for the user. */
  reason?: string;
}

/** What the user reads of a background failure: the Japanese reason, the library's text below. */
export function failureOf(payload: ErrorPayload): { message: string; detail: string } {
  return {
    message: payload.reason ?? FALLBACK_REASONS[payload.kind] ?? '処理に失敗しました。',
    detail: payload.message,
  };
}

const FALLBACK_REASONS: Record<ErrorPayload['kind'], string> = {
  import: 'ファイルの読み込みに失敗しました。',
  create: 'シートの作成に失敗しました。',
  export: 'エクスポートに失敗しました。',
};

/** emit-import-report: sent for every import that completes, just before its emit-open. */
export interface ImportReportPayload {
  table: string;
  file: string;
  /** The encoding the file was read in: 'UTF-8', 'UTF-16LE', 'UTF-16BE', 'Shift_JIS' or 'EUC-JP'. */
  encoding: string;
  /** The field delimiter the file was parsed with: ',', '\t', ';' or '|'. */
  delimiter?: string;
  /** Lines that gave no row because a quote opened in them never closed. */
  droppedLines: number;
  /** The first of those lines' numbers (ten at most). */
  droppedLineNumbers: number[];
  /** Characters that could not be decoded and were replaced by U+FFFD. */
  replacements: number;
}

/** emit-export-report: sent for every export that completes, just before emit-finish. */
export interface ExportReportPayload {
  file: string;
  table: string;
  /** Characters the encoding lacks, written as numeric character references (&#NNNN;). */
  unmappable: number;
  /** The first of them, each once (ten at most). */
  samples: string[];
  /** Rows left out because every exported cell of theirs was empty. */
  blankRows?: number;
}

export interface DropPayload {
  paths: string[];
}
