import { useEffect, useState } from 'react';
import { EMIT_SHEETS, invoke, listen, type SharedSheet, type SheetsPayload } from '../bridge';

/**
 * The main window's open sheets, as it last shared them: asked for once the console listens (an
 * event sent before then is lost), then kept up to date by every list it shares.
 */
export function useConsoleSheets(): SharedSheet[] {
  const [sheets, setSheets] = useState<SharedSheet[]>([]);
  useEffect(() => {
    const stop = listen<SheetsPayload>(EMIT_SHEETS, (event) => setSheets(event.payload.sheets));
    void invoke('invoke_console_sheets', {}).catch((error: unknown) =>
      console.error('シート一覧の取得エラー:', error),
    );
    return stop;
  }, []);
  return sheets;
}
