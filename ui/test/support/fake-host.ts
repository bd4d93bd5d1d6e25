import type { HostEvent, TabvistaHost } from '../../src/bridge/host';

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  /** Every invoke and shell call, in order, as "invoke:name" or "shell:name" with its args. */
  calls: { name: string; args: Record<string, unknown> }[];
  /** Sends an event to the page's listeners, as the shell would. */
  emit(name: string, payload: unknown): void;
  listenerCount(name: string): number;
}

/**
 * Stands in for the desktop shell's injected object. Each answer returns the result or throws
 * what the shell would reject with; a call without an answer rejects like an unknown command.
 */
export function installFakeHost(answers: Record<string, Answer>): FakeHost {
  const calls: FakeHost['calls'] = [];
  const listeners = new Map<string, Set<(event: HostEvent) => void>>();
  const call = (kind: string) => async (name: string, args: object) => {
    const key = `${kind}:${name}`;
    calls.push({ name: key, args: args as Record<string, unknown> });
    const answer = answers[key];
    if (!answer) throw `unknown command: ${name}`;
    return answer(args as Record<string, unknown>);
  };
  const host: TabvistaHost = {
    invoke: call('invoke'),
    shell: call('shell'),
    listen(name, handler) {
      const set = listeners.get(name) ?? new Set();
      set.add(handler);
      listeners.set(name, set);
      return () => set.delete(handler);
    },
  };
  globalThis.__tabvista = host;
  return {
    calls,
    emit: (name, payload) => listeners.get(name)?.forEach((handler) => handler({ payload })),
    listenerCount: (name) => listeners.get(name)?.size ?? 0,
  };
}

export function removeFakeHost(): void {
  delete globalThis.__tabvista;
}
