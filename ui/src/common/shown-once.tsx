import { Suspense, useState, type ReactNode } from 'react';

export interface ShownOnceProps {
  /** Whether the part is asked for now (a dialog's `show`). */
  when: boolean;
  children: ReactNode;
}

/**
 * Renders `children`, lazily loaded parts, from the first time `when` holds: their code is fetched
 * when they are first asked for, not with the window. They stay mounted afterwards, so that a
 * dialog plays its closing and opens again without waiting.
 */
export function ShownOnce({ when, children }: ShownOnceProps) {
  const [asked, setAsked] = useState(when);
  if (when && !asked) setAsked(true);
  return asked || when ? <Suspense fallback={null}>{children}</Suspense> : null;
}
