import { useEffect, useRef, useState } from 'react';
import { errorText, invoke, type PreviewArgs, type PreviewReply } from '../bridge';
import { newestAnswer } from '../lib/newest-answer';
import { previewArgs, type ReopenOptions } from '../lib/reopen';

export type Preview =
  | { phase: 'loading'; reply?: PreviewReply }
  | { phase: 'ready'; reply: PreviewReply }
  | { phase: 'failed'; message: string };

/**
 * The first rows of `file` read with `options`, asked for again at every change while `active`.
 * Only the newest request's answer is shown, whatever order the answers come in. While a new one
 * is on its way the last rows stay, so the table does not flicker at every change.
 */
export function usePreview(file: string, options: ReopenOptions, active: boolean): Preview {
  const [preview, setPreview] = useState<Preview>({ phase: 'loading' });
  const requests = useRef(
    newestAnswer((args: PreviewArgs) => invoke('invoke_preview', args)),
  ).current;
  const { encoding, delimiter } = options;

  useEffect(() => {
    if (!active) {
      // Closed: an answer still on its way is dropped, and the dialog opened afresh starts
      // without the rows of the last file.
      requests.drop();
      setPreview({ phase: 'loading' });
      return;
    }
    setPreview((shown) => ({
      phase: 'loading',
      ...(shown.phase !== 'failed' && shown.reply && { reply: shown.reply }),
    }));
    requests.ask(previewArgs(file, { encoding, delimiter }), (answer) =>
      setPreview(
        answer.ok
          ? { phase: 'ready', reply: answer.value }
          : { phase: 'failed', message: errorText(answer.error) },
      ),
    );
  }, [requests, active, file, encoding, delimiter]);

  return preview;
}
