import type { Dispatch, ReactElement } from 'react';
import { ProgressBar, Spinner, Toast, ToastContainer } from 'react-bootstrap';
import {
  progressPercent,
  type FailureNotice,
  type ImportProgress,
  type SheetEntry,
  type SheetListAction,
} from '../lib/sheet-list';
import { groupDigits } from '../lib/paging';
import { useExportToast } from './use-export-toast';

export interface SheetToastsProps {
  loading: readonly SheetEntry[];
  notices: readonly FailureNotice[];
  dispatch: Dispatch<SheetListAction>;
}

const FAILURE_TITLES: Record<FailureNotice['kind'], string> = {
  import: '読み込みに失敗しました',
  create: 'シートの作成に失敗しました',
  apply: '反映に失敗しました',
  load: 'ページの読み込みに失敗しました',
  rename: 'テーブル名の変更に失敗しました',
  copy: 'コピーに失敗しました',
  search: '検索に失敗しました',
  insert: '行を追加できませんでした',
  storage: '動作モードの切り替えに失敗しました',
  close: 'シートを閉じられませんでした',
  importWarning: '読み込めなかった内容があります',
  reopen: '開き直せませんでした',
};

/** How much of the file has been read, and how many rows it gave so far. */
function LoadingProgress({ progress }: { progress: ImportProgress }) {
  const percent = progressPercent(progress);
  return (
    <div className="tv-toast-progress" data-testid="loading-progress" data-percent={percent}>
      <ProgressBar now={percent} label={`${percent}%`} />
      <div className="tv-toast-progress-rows">{groupDigits(progress.rows)} 行を読み込みました</div>
    </div>
  );
}

/** A failure's Japanese sentence, with the backend's own text small below it. */
function FailureBody({ message, detail }: { message: string; detail?: string }) {
  return (
    <>
      <div className="tv-toast-message">{message}</div>
      {detail && (
        <div className="tv-toast-detail" data-testid="failure-detail">
          {detail}
        </div>
      )}
    </>
  );
}

function FailureHeader({ title, warning = false }: { title: string; warning?: boolean }) {
  const tone = warning ? 'text-warning' : 'text-danger';
  return (
    <Toast.Header closeLabel="閉じる">
      <i className={`bi bi-exclamation-triangle-fill ${tone} me-2`} aria-hidden="true" />
      <strong className="me-auto">{title}</strong>
    </Toast.Header>
  );
}

/** Progress and failure notes in the lower right corner, above the tab bar. */
export function SheetToasts({ loading, notices, dispatch }: SheetToastsProps) {
  const { state: exportToast, closeExportToast } = useExportToast();
  const toasts: ReactElement[] = [];

  for (const sheet of loading)
    toasts.push(
      <Toast
        key={`loading-${sheet.table}`}
        onClose={() => dispatch({ type: 'loadingToastClosed', table: sheet.table })}
        data-testid="loading-toast"
        data-table={sheet.table}
      >
        <Toast.Header closeLabel="閉じる">
          <strong className="me-auto">読み込み中...</strong>
        </Toast.Header>
        <Toast.Body>
          <div className="tv-toast-body">
            <Spinner animation="border" size="sm" role="status" />
            <span className="tv-toast-name">{sheet.name}</span>
          </div>
          {sheet.progress && <LoadingProgress progress={sheet.progress} />}
        </Toast.Body>
      </Toast>,
    );

  for (const notice of notices) {
    // An import that lost lines or characters still gave a sheet: a warning, not a failure.
    const warning = notice.kind === 'importWarning';
    toasts.push(
      <Toast
        key={`failure-${notice.id}`}
        onClose={() => dispatch({ type: 'noticeClosed', id: notice.id })}
        className={warning ? 'tv-toast-warning' : 'tv-toast-error'}
        data-testid={warning ? 'warning-toast' : 'error-toast'}
        data-table={notice.table}
      >
        <FailureHeader title={FAILURE_TITLES[notice.kind]} warning={warning} />
        <Toast.Body>
          {notice.name && <div className="fw-semibold tv-toast-name">{notice.name}</div>}
          <FailureBody message={notice.message} detail={notice.detail} />
        </Toast.Body>
      </Toast>,
    );
  }

  if (exportToast.phase === 'running')
    toasts.push(
      <Toast
        key="export"
        onClose={closeExportToast}
        data-testid="export-toast"
        data-phase="running"
      >
        <Toast.Header closeLabel="閉じる">
          <strong className="me-auto">処理中...</strong>
        </Toast.Header>
        <Toast.Body className="tv-toast-body">
          <Spinner animation="border" size="sm" role="status" />
          <span>{exportToast.done === undefined ? 'エクスポート中です...' : '保存中です...'}</span>
        </Toast.Body>
      </Toast>,
    );
  else if (exportToast.phase === 'done')
    toasts.push(
      <Toast
        key="export"
        onClose={closeExportToast}
        className={exportToast.warning ? 'tv-toast-warning' : undefined}
        data-testid="export-toast"
        data-phase="done"
      >
        <Toast.Header closeLabel="閉じる">
          <i className="bi bi-check-circle-fill text-success me-2" aria-hidden="true" />
          <strong className="me-auto">保存しました</strong>
        </Toast.Header>
        <Toast.Body>
          <div className="tv-toast-message" data-testid="export-done">
            {exportToast.message}
          </div>
          {exportToast.warning && (
            <div className="tv-toast-message mt-1" data-testid="export-warning">
              {exportToast.warning}
            </div>
          )}
        </Toast.Body>
      </Toast>,
    );
  else if (exportToast.phase === 'warned')
    toasts.push(
      <Toast
        key="export"
        onClose={closeExportToast}
        className="tv-toast-warning"
        data-testid="export-toast"
        data-phase="warned"
      >
        <Toast.Header closeLabel="閉じる">
          <i className="bi bi-exclamation-triangle-fill text-warning me-2" aria-hidden="true" />
          <strong className="me-auto">エクスポートしました</strong>
        </Toast.Header>
        <Toast.Body>
          <div className="tv-toast-message" data-testid="export-warning">
            {exportToast.message}
          </div>
        </Toast.Body>
      </Toast>,
    );
  else if (exportToast.phase === 'failed')
    toasts.push(
      <Toast
        key="export"
        onClose={closeExportToast}
        className="tv-toast-error"
        data-testid="export-toast"
        data-phase="failed"
      >
        <FailureHeader
          title={exportToast.saveBack ? '保存に失敗しました' : 'エクスポートに失敗しました'}
        />
        <Toast.Body>
          <FailureBody message={exportToast.message} detail={exportToast.detail} />
        </Toast.Body>
      </Toast>,
    );

  return (
    <div className="tv-toast-layer">
      <ToastContainer position="bottom-end" className="p-3" containerPosition="absolute">
        {/* The container lays its children out bottom-up (so that a long stack starts scrolled
            to the newest), hence newest first here; on screen the oldest stays on top. */}
        {toasts.reverse()}
      </ToastContainer>
    </div>
  );
}
