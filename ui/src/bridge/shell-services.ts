import { shell } from './host';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface WindowRequest {
  label: string;
  path: string;
  title: string;
  width: number;
  height: number;
}

/** A file Tabvista opened lately, as the shell describes it (`recent_files`). */
export interface RecentFile {
  path: string;
  name: string;
  folder: string;
  /** Bytes, or null when the file's size cannot be read. */
  size: number | null;
  /** When Tabvista last used it, in seconds since 1970. */
  usedAt: number;
  /** Why it cannot be opened, or null when it can. */
  problem: 'missing' | 'not-a-file' | 'unreadable' | null;
}

export function appVersion(): Promise<string> {
  return shell<string>('version');
}

export async function setWindowTitle(title: string): Promise<void> {
  await shell<null>('set_title', { title });
}

export function documentsDir(): Promise<string> {
  return shell<string>('documents_dir');
}

/** The chosen paths, or null when the user cancelled. */
export function openFileDialog(options: {
  multiple: boolean;
  filters: FileFilter[];
}): Promise<string[] | null> {
  return shell<string[] | null>('open_dialog', options);
}

/** The chosen path, or null when the user cancelled. */
export function saveFileDialog(options: {
  defaultPath: string;
  filters: FileFilter[];
}): Promise<string | null> {
  return shell<string | null>('save_dialog', options);
}

/** Puts text on the clipboard, for a copy finished after its copy event. */
export async function setClipboardText(text: string): Promise<void> {
  await shell<null>('set_clipboard_text', { text });
}

/** The clipboard's text, or null when it holds none. */
export function clipboardText(): Promise<string | null> {
  return shell<string | null>('clipboard_text');
}

export async function openWindow(request: WindowRequest): Promise<void> {
  await shell<null>('open_window', request);
}

export async function focusWindow(label: string): Promise<void> {
  await shell<null>('focus_window', { label });
}

export function listWindows(): Promise<string[]> {
  return shell<string[]>('list_windows');
}

/** The files Tabvista opened lately, newest first. */
export function recentFiles(limit: number): Promise<RecentFile[]> {
  return shell<RecentFile[]>('recent_files', { limit });
}

/**
 * Files another start of the program handed over before the page listened. From this call on
 * the shell sends them as shell-open instead.
 */
export function openedPaths(): Promise<string[]> {
  return shell<string[]>('opened_paths');
}
