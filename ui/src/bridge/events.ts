/** Payloads of the events the backend and the shell send to the page. */

export const EMIT_OPEN = 'emit-open';
export const EMIT_FIRST = 'emit-first';
export const EMIT_FINISH = 'emit-finish';
export const EMIT_ERROR = 'emit-error';
export const SHELL_DROP = 'shell-drop';

/** emit-open: the table of a sheet that is now complete. */
export type OpenPayload = string;

export interface ErrorPayload {
  kind: 'import' | 'create' | 'export';
  table: string;
  file: string;
  message: string;
}

export interface DropPayload {
  paths: string[];
}
