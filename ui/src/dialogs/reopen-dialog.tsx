import { Alert, Button, Col, Form, Row, Spinner, Table } from 'react-bootstrap';
import { ChoiceSelect } from '../common/choice-select';
import { ModalDialog } from '../common/modal-dialog';
import type { PreviewReply } from '../bridge';
import { columnLetter } from '../lib/column-letters';
import {
  PREVIEW_ROWS,
  REOPEN_DELIMITER_CHOICES,
  REOPEN_ENCODING_CHOICES,
  detectedLine,
  previewColumns,
  type ReopenOptions,
} from '../lib/reopen';
import { usePreview } from './use-preview';

export interface ReopenDialogProps {
  show: boolean;
  /** The file the sheet was opened from. */
  file: string;
  options: ReopenOptions;
  onChange: (options: ReopenOptions) => void;
  onCancel: () => void;
  /** "開き直す": read the file again with `options` into the same tab. */
  onReopen: () => void;
}

/**
 * Reads a sheet's file again with a chosen encoding and delimiter, showing its first rows as each
 * choice would give them.
 */
export function ReopenDialog({
  show,
  file,
  options,
  onChange,
  onCancel,
  onReopen,
}: ReopenDialogProps) {
  const preview = usePreview(file, options, show);

  return (
    <ModalDialog
      show={show}
      icon="bi-arrow-repeat"
      title="文字コードを指定して開き直す"
      onCancel={onCancel}
      staticBackdrop
      wide
      testId="reopen-dialog"
      actions={
        <Button
          variant="primary"
          onClick={onReopen}
          // A file that cannot be read would give no sheet (or, gone, a blank one).
          disabled={preview.phase === 'failed'}
          data-testid="reopen-confirm"
        >
          <i className="bi bi-arrow-repeat me-1" aria-hidden="true" />
          開き直す
        </Button>
      }
    >
      <Form noValidate onSubmit={(event) => event.preventDefault()}>
        <p className="tv-reopen-file text-body-secondary" data-testid="reopen-file">
          ファイル: {file}
        </p>
        <Row className="gx-3 gy-2">
          <Col sm={6}>
            <Form.Group controlId="reopen-encoding">
              <Form.Label>文字コード</Form.Label>
              <ChoiceSelect
                size="sm"
                value={options.encoding}
                choices={REOPEN_ENCODING_CHOICES}
                onChange={(encoding) => onChange({ ...options, encoding })}
                testId="reopen-encoding"
              />
            </Form.Group>
          </Col>
          <Col sm={6}>
            <Form.Group controlId="reopen-delimiter">
              <Form.Label>区切り文字</Form.Label>
              <ChoiceSelect
                size="sm"
                value={options.delimiter}
                choices={REOPEN_DELIMITER_CHOICES}
                onChange={(delimiter) => onChange({ ...options, delimiter })}
                testId="reopen-delimiter"
              />
            </Form.Group>
          </Col>
        </Row>
      </Form>
      <div className="tv-reopen-preview-head">
        <span className="fw-semibold">プレビュー（先頭 {PREVIEW_ROWS} 行）</span>
        {preview.phase === 'loading' && (
          <Spinner animation="border" size="sm" role="status" aria-label="読み込み中" />
        )}
        {preview.phase === 'ready' && (
          <span className="form-text mt-0" data-testid="reopen-detected">
            {detectedLine(options, preview.reply)}
          </span>
        )}
      </div>
      {preview.phase === 'failed' ? (
        <Alert variant="danger" className="mb-0" data-testid="reopen-preview-error">
          <div>プレビューを表示できません。</div>
          <div className="tv-toast-detail">{preview.message}</div>
        </Alert>
      ) : (
        preview.reply && <PreviewTable reply={preview.reply} stale={preview.phase === 'loading'} />
      )}
    </ModalDialog>
  );
}

/** The rows as the import would store them, under column letters and numbered from 1. */
function PreviewTable({ reply, stale }: { reply: PreviewReply; stale: boolean }) {
  const columns = previewColumns(reply.rows);
  if (reply.rows.length === 0)
    return (
      <p className="form-text" data-testid="reopen-preview-empty">
        表示する行がありません。
      </p>
    );
  return (
    <div
      className={`tv-reopen-preview${stale ? ' tv-stale' : ''}`}
      data-testid="reopen-preview"
      data-columns={columns}
    >
      <Table size="sm" bordered className="mb-0">
        <thead>
          <tr>
            <th aria-label="行" />
            {Array.from({ length: columns }, (_, column) => (
              <th key={column}>{columnLetter(column)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {reply.rows.map((row, index) => (
            <tr key={index}>
              <th>{index + 1}</th>
              {Array.from({ length: columns }, (_, column) => (
                <td key={column}>{row[column] ?? ''}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </Table>
    </div>
  );
}
