import { useEffect, useRef, useState } from 'react';
import { errorText, invoke, type PreviewReply } from '../bridge';
import { previewArgs, type ReopenOptions } from '../lib/reopen';

export type Preview =
  | { phase: 'loading'; reply?: PreviewReply }
  | { phase: 'ready'; reply: PreviewReply }
  | { phase: 'failed'; message: string };

/**
 * The first rows of `file` read with `options`, asked for again at every change while `active`.
 * Answers may come back out of order: only the newest request's answer is taken. While a new one
 * is on its way the last rows stay, so the table does not flicker at every change.
 */
export function usePreview(file: string, options: ReopenOptions, active: boolean): Preview {
  const [preview, setPreview] = useState<Preview>({ phase: 'loading' });
  const latest = useRef(0);
  const { encoding, delimiter } = options;

  useEffect(() => {
    const request = ++latest.current;
    if (!active) {
      // Closed: an answer still on its way is dropped, and the dialog opened afresh starts
      // without the rows of the last file.
      setPreview({ phase: 'loading' });
      return;
    }
    setPreview((shown) => ({
      phase: 'loading',
      ...(shown.phase !== 'failed' && shown.reply && { reply: shown.reply }),
    }));
    invoke('invoke_preview', previewArgs(file, { encoding, delimiter })).then(
      (reply) => {
        if (request === latest.current) setPreview({ phase: 'ready', reply });
      },
      (error) => {
        if (request === latest.current) setPreview({ phase: 'failed', message: errorText(error) });
      },
    );
  }, [active, file, encoding, delimiter]);

  return preview;
}
