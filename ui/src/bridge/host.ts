/**
 * The page's only contact with `window.__tabvista`, the object the desktop shell injects before
 * any page script runs. Everything else goes through the typed functions of this folder.
 */
import type { ArgsOf, CommandName, CommandReply } from './commands';

export interface HostEvent<P = unknown> {
  payload: P;
}

export interface TabvistaHost {
  invoke(name: string, args: object): Promise<unknown>;
  shell(name: string, args: object): Promise<unknown>;
  listen(name: string, handler: (event: HostEvent) => void): () => void;
}

declare global {
  // Injected by the shell; `var` makes it a property of the global object (window).
  var __tabvista: TabvistaHost | undefined;
  // Under WebDriver, the commands the page sent, for the tests to see what it asked for.
  var __tabvistaCommands: { name: string; args: object }[] | undefined;
}

export const NO_HOST_MESSAGE =
  'Tabvistaのシェルに接続されていません (window.__tabvista がありません)';

/** Turns whatever a rejection carried into the string callers are promised. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error === undefined || error === null) return String(error);
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}

function host(): TabvistaHost | undefined {
  return globalThis.__tabvista;
}

async function call<T>(kind: 'invoke' | 'shell', name: string, args: object): Promise<T> {
  const target = host();
  if (!target) throw NO_HOST_MESSAGE;
  // The bridge is frozen, so a test cannot watch it; a user's window never has this list.
  if (kind === 'invoke' && typeof navigator !== 'undefined' && navigator.webdriver) {
    (globalThis.__tabvistaCommands ??= []).push({ name, args });
  }
  try {
    return (await target[kind](name, args)) as T;
  } catch (error) {
    throw errorText(error);
  }
}

/**
 * Runs a backend command; resolves with its reply, rejects with the error as a string. The name
 * and the arguments are checked against the command list in ./commands.
 */
export function invoke<N extends CommandName>(
  name: N,
  ...[args]: ArgsOf<N>
): Promise<CommandReply<N>> {
  return call<CommandReply<N>>('invoke', name, args ?? {});
}

/** Asks the desktop shell for one of its services; same contract as `invoke`. */
export function shell<T>(name: string, args: object = {}): Promise<T> {
  return call<T>('shell', name, args);
}

/**
 * Subscribes to a backend or shell event and returns the unsubscribe function. Without a shell
 * there are no events, so this does nothing.
 */
export function listen<P>(name: string, handler: (event: HostEvent<P>) => void): () => void {
  const target = host();
  if (!target) return () => {};
  return target.listen(name, handler as (event: HostEvent) => void);
}
