import { baseName } from './file-path';
import { blankSheetName } from './new-sheet';

export type SheetStatus = 'loading' | 'loaded';

export interface SheetEntry {
  /** The backend's table name; it identifies the sheet everywhere. */
  table: string;
  /** What the user sees: the file's base name, or the blank sheet's made-up name. */
  name: string;
  /** The file the sheet came from; empty for a blank sheet. */
  path: string;
  status: SheetStatus;
  /** A blank sheet whose table the backend is still creating (it is listed as loaded at once). */
  creating?: boolean;
  hasUnsavedChanges?: boolean;
  /** Edits were written to the sheet's table since it was opened. */
  editsApplied?: boolean;
  failed?: { message: string };
  /** The encoding the file was read in, once its import has reported. */
  encoding?: string;
  /** The field delimiter the file was parsed with, once its import has reported. */
  delimiter?: string;
  /** How far the import has come, while the sheet loads. */
  progress?: ImportProgress;
}

export interface ImportProgress {
  bytesRead: number;
  bytesTotal: number;
  rows: number;
}

/** The share of the file read, as a whole percentage from 0 to 100; an empty file is 100. */
export function progressPercent({ bytesRead, bytesTotal }: ImportProgress): number {
  if (bytesTotal <= 0) return 100;
  return Math.max(0, Math.min(100, Math.floor((bytesRead / bytesTotal) * 100)));
}

/** A failure as the user is told of it: a Japanese sentence, and the backend's own text. */
export interface Failure {
  message: string;
  detail?: string;
}

/**
 * A background failure, or a warning of an import that lost or changed text, the user has not
 * closed the toast of yet.
 */
export interface FailureNotice {
  id: number;
  table: string;
  name: string;
  kind: FailureKind | GridFailureKind | 'close' | 'storage' | 'importWarning' | 'reopen';
  message: string;
  detail?: string;
}

/**
 * What an import's report changes on the page: the tab's encoding and delimiter, and a warning if
 * any.
 */
export interface ImportReport {
  table: string;
  encoding: string;
  delimiter?: string;
  /** The warning's sentences, each on its own line; null when nothing was lost. */
  warning: string[] | null;
}

export type FailureKind = 'import' | 'create';

/**
 * What failed in a sheet's grid: writing its edits, reading a page, renaming its table, copying,
 * searching, or adding rows where there was no room for them.
 */
export type GridFailureKind = 'apply' | 'load' | 'rename' | 'copy' | 'search' | 'insert';

export interface SheetListState {
  sheets: readonly SheetEntry[];
  active: string | null;
  /**
   * Tables the backend reported finished before the reply naming them reached the page: a tiny
   * file is imported faster than its open request is answered.
   */
  finishedEarly: readonly string[];
  /** The same race for failures. */
  failedEarly: readonly ({ table: string; kind: FailureKind } & Failure)[];
  /** And for import reports, which come just before the import's finish. */
  reportedEarly: readonly ImportReport[];
  /** Tables whose loading toast the user closed; it must not come back. */
  dismissedLoading: readonly string[];
  /**
   * Sheets closed while they were loading: the backend may still send their last events, which
   * must not be kept as having raced ahead of a tab.
   */
  closedLoading: readonly string[];
  notices: readonly FailureNotice[];
  nextNoticeId: number;
}

export type SheetListAction =
  | { type: 'opened'; table: string; path: string }
  | { type: 'created'; table: string; columns: number; records: number }
  | { type: 'finished'; table: string }
  | ({ type: 'reported' } & ImportReport)
  | ({ type: 'progressed'; table: string } & ImportProgress)
  | ({ type: 'failed'; table: string; kind: FailureKind } & Failure)
  | ({ type: 'gridFailed'; table: string; kind: GridFailureKind } & Failure)
  | { type: 'renamed'; table: string; to: string }
  | { type: 'reopened'; table: string; to: string }
  | ({ type: 'reopenFailed'; table: string } & Failure)
  | { type: 'applied'; table: string }
  | ({ type: 'storageFailed' } & Failure)
  | { type: 'closeFailed'; table: string; detail: string }
  | { type: 'activated'; table: string }
  | { type: 'removed'; table: string }
  | { type: 'unsavedChangesSet'; table: string; hasUnsavedChanges: boolean }
  | { type: 'loadingToastClosed'; table: string }
  | { type: 'noticeClosed'; id: number };

export const initialSheetList: SheetListState = {
  sheets: [],
  active: null,
  finishedEarly: [],
  failedEarly: [],
  reportedEarly: [],
  dismissedLoading: [],
  closedLoading: [],
  notices: [],
  nextNoticeId: 1,
};

export function sheetListReducer(state: SheetListState, action: SheetListAction): SheetListState {
  switch (action.type) {
    case 'opened':
      return list(state, {
        table: action.table,
        name: baseName(action.path),
        path: action.path,
        status: 'loading',
      });
    case 'created':
      return list(state, {
        table: action.table,
        name: blankSheetName(action.columns, action.records),
        path: '',
        status: 'loaded',
        creating: true,
      });
    case 'finished': {
      const entry = find(state, action.table);
      if (!entry) {
        if (
          state.finishedEarly.includes(action.table) ||
          state.closedLoading.includes(action.table)
        )
          return state;
        return { ...state, finishedEarly: [...state.finishedEarly, action.table] };
      }
      if (entry.status === 'loaded' && !entry.creating) return state;
      return update(state, action.table, { status: 'loaded', creating: undefined });
    }
    case 'progressed': {
      // Progress that races ahead of its tab is dropped: the next word comes within a second.
      const entry = find(state, action.table);
      if (!entry || entry.status !== 'loading') return state;
      const { bytesRead, bytesTotal, rows } = action;
      return update(state, action.table, { progress: { bytesRead, bytesTotal, rows } });
    }
    case 'reported': {
      const { table, encoding, delimiter, warning } = action;
      const reported = { table, encoding, warning, ...(delimiter !== undefined && { delimiter }) };
      const entry = find(state, reported.table);
      if (!entry && state.closedLoading.includes(reported.table)) return state;
      if (!entry) return { ...state, reportedEarly: [...state.reportedEarly, reported] };
      return report(state, entry, reported);
    }
    case 'failed': {
      const entry = find(state, action.table);
      if (!entry && state.closedLoading.includes(action.table)) return state;
      if (!entry) {
        const { table, kind, message, detail } = action;
        return { ...state, failedEarly: [...state.failedEarly, { table, kind, message, detail }] };
      }
      return fail(state, entry, action.kind, action);
    }
    case 'gridFailed': {
      const entry = find(state, action.table);
      return entry ? notify(state, entry, action.kind, action) : state;
    }
    case 'storageFailed':
      // Not about one sheet: the notice names none.
      return notify(state, { table: '', name: '', path: '', status: 'loaded' }, 'storage', action);
    case 'renamed': {
      // The sheet is the same one under its table's new name: it stays where it was, and active
      // if it was.
      if (!find(state, action.table) || find(state, action.to)) return state;
      const rename = (table: string) => (table === action.table ? action.to : table);
      return {
        ...state,
        sheets: state.sheets.map((sheet) => ({ ...sheet, table: rename(sheet.table) })),
        active: state.active === null ? null : rename(state.active),
        notices: state.notices.map((notice) => ({ ...notice, table: rename(notice.table) })),
      };
    }
    case 'reopened': {
      // The file read again into a new table: the tab stays where it was under its name, and
      // starts over as a loading sheet of that table. The old table's notes go with it.
      const entry = find(state, action.table);
      if (!entry || find(state, action.to)) return state;
      const fresh: SheetEntry = {
        table: action.to,
        name: entry.name,
        path: entry.path,
        status: 'loading',
      };
      return takeEarly(
        {
          ...state,
          sheets: state.sheets.map((sheet) => (sheet === entry ? fresh : sheet)),
          active: state.active === action.table ? action.to : state.active,
          notices: state.notices.filter((notice) => notice.table !== action.table),
        },
        action.to,
      );
    }
    case 'reopenFailed': {
      const entry = find(state, action.table);
      return entry ? notify(state, entry, 'reopen', action) : state;
    }
    case 'applied':
      return find(state, action.table)
        ? update(state, action.table, { editsApplied: true })
        : state;
    case 'closeFailed': {
      const entry = find(state, action.table);
      if (!entry) return state;
      return notify(state, entry, 'close', {
        message: 'シートを閉じられませんでした。',
        detail: action.detail,
      });
    }
    case 'activated':
      return find(state, action.table) ? { ...state, active: action.table } : state;
    case 'removed': {
      const entry = find(state, action.table);
      return settle({
        ...state,
        sheets: state.sheets.filter((sheet) => sheet.table !== action.table),
        notices: state.notices.filter((notice) => notice.table !== action.table),
        closedLoading:
          entry && isFilling(entry) ? [...state.closedLoading, action.table] : state.closedLoading,
      });
    }
    case 'unsavedChangesSet':
      return find(state, action.table)
        ? update(state, action.table, { hasUnsavedChanges: action.hasUnsavedChanges })
        : state;
    case 'loadingToastClosed':
      if (state.dismissedLoading.includes(action.table)) return state;
      return { ...state, dismissedLoading: [...state.dismissedLoading, action.table] };
    case 'noticeClosed':
      return { ...state, notices: state.notices.filter((notice) => notice.id !== action.id) };
  }
}

/**
 * Whether the backend still fills the sheet's table: a file being imported, or a blank sheet
 * being created. Nothing in it was edited yet, so it closes without asking.
 */
export function isFilling(sheet: SheetEntry): boolean {
  return !sheet.failed && (sheet.status === 'loading' || sheet.creating === true);
}

/** Entries whose loading toast is on screen. */
export function loadingToastSheets(state: SheetListState): SheetEntry[] {
  return state.sheets.filter(
    (sheet) =>
      sheet.status === 'loading' && !sheet.failed && !state.dismissedLoading.includes(sheet.table),
  );
}

/** The status a tab reports: a failed sheet is neither loading nor usable. */
export function displayStatus(sheet: SheetEntry): SheetStatus | 'failed' {
  return sheet.failed ? 'failed' : sheet.status;
}

/**
 * Whether the sheet's file can be read again with other options: a sheet opened from a file and
 * not loading.
 */
export function canReopen(sheet: SheetEntry): boolean {
  return sheet.path !== '' && !isFilling(sheet) && sheet.status === 'loaded';
}

/**
 * Whether the sheet can be written over the file it came from. Not after a failed import: its
 * table holds only part of the file, and writing that back would cut the file short.
 */
export function canSaveBack(sheet: SheetEntry): boolean {
  return canReopen(sheet) && !sheet.failed;
}

export function activeSheet(state: SheetListState): SheetEntry | null {
  return state.sheets.find((sheet) => sheet.table === state.active) ?? null;
}

function find(state: SheetListState, table: string): SheetEntry | undefined {
  return state.sheets.find((sheet) => sheet.table === table);
}

function update(state: SheetListState, table: string, change: Partial<SheetEntry>): SheetListState {
  return {
    ...state,
    sheets: state.sheets.map((sheet) => (sheet.table === table ? { ...sheet, ...change } : sheet)),
  };
}

function fail(
  state: SheetListState,
  entry: SheetEntry,
  kind: FailureKind,
  failure: Failure,
): SheetListState {
  const failed = update(state, entry.table, {
    status: 'loaded',
    failed: { message: failure.message },
  });
  return notify(failed, entry, kind, failure);
}

function report(
  state: SheetListState,
  entry: SheetEntry,
  { encoding, delimiter, warning }: ImportReport,
) {
  const reported = update(state, entry.table, {
    encoding,
    ...(delimiter !== undefined && { delimiter }),
  });
  return warning
    ? notify(reported, entry, 'importWarning', { message: warning.join('\n') })
    : reported;
}

function notify(
  state: SheetListState,
  entry: SheetEntry,
  kind: FailureNotice['kind'],
  { message, detail }: Failure,
): SheetListState {
  const notice = {
    id: state.nextNoticeId,
    table: entry.table,
    name: entry.name,
    kind,
    message,
    ...(detail !== undefined && { detail }),
  };
  return { ...state, notices: [...state.notices, notice], nextNoticeId: state.nextNoticeId + 1 };
}

/** Appends a sheet, applying any finish or failure that raced ahead of it. */
function list(state: SheetListState, entry: SheetEntry): SheetListState {
  return takeEarly(settle({ ...state, sheets: [...state.sheets, entry] }), entry.table);
}

/** Applies to a newly listed table the finish, report and failure that raced ahead of it. */
function takeEarly(state: SheetListState, table: string): SheetListState {
  let next = state;
  if (next.finishedEarly.includes(table)) {
    next = {
      ...update(next, table, { status: 'loaded', creating: undefined }),
      finishedEarly: next.finishedEarly.filter((item) => item !== table),
    };
  }
  const reported = next.reportedEarly.find((item) => item.table === table);
  if (reported) {
    next = { ...next, reportedEarly: next.reportedEarly.filter((item) => item.table !== table) };
    next = report(next, find(next, table)!, reported);
  }
  const failure = next.failedEarly.find((item) => item.table === table);
  if (failure) {
    next = { ...next, failedEarly: next.failedEarly.filter((item) => item.table !== table) };
    next = fail(next, find(next, table)!, failure.kind, failure);
  }
  return next;
}

/**
 * Keeps a sheet active whenever there is one: after any change to the list, an active table that
 * is gone (or none at all) gives way to the first entry.
 */
function settle(state: SheetListState): SheetListState {
  if (state.sheets.length === 0) return state.active === null ? state : { ...state, active: null };
  if (state.active !== null && find(state, state.active)) return state;
  return { ...state, active: state.sheets[0].table };
}
