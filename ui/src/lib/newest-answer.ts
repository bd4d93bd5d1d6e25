export type Answer<R> = { ok: true; value: R } | { ok: false; error: unknown };

export interface NewestAnswer<A, R> {
  /** Sends `args`; `onAnswer` hears its answer only if no later request was sent meanwhile. */
  ask: (args: A, onAnswer: (answer: Answer<R>) => void) => void;
  /** Every answer still on its way is dropped. */
  drop: () => void;
}

/**
 * Requests whose answers may come back in any order, of which only the newest counts: an older
 * answer arriving last must not replace what the newer one showed.
 */
export function newestAnswer<A, R>(send: (args: A) => Promise<R>): NewestAnswer<A, R> {
  let latest = 0;
  return {
    ask(args, onAnswer) {
      const mine = ++latest;
      send(args).then(
        (value) => {
          if (mine === latest) onAnswer({ ok: true, value });
        },
        (error: unknown) => {
          if (mine === latest) onAnswer({ ok: false, error });
        },
      );
    },
    drop() {
      latest++;
    },
  };
}
