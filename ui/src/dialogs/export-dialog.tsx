import type { ReactNode } from 'react';
import { Button, Card, Col, Form, Row } from 'react-bootstrap';
import { ChoiceSelect } from '../common/choice-select';
import { ModalDialog } from '../common/modal-dialog';
import { EXPORT_DELIMITER_CHOICES } from '../lib/delimiter';
import {
  ALL_ROWS_MEANINGS,
  ENCODING_CHOICES,
  LINE_ENDING_CHOICES,
  QUOTE_MODE_CHOICES,
  allRowsHint,
  bomOffered,
  quoteModeHint,
  type ExportOptions,
} from '../lib/export-options';

export interface ExportDialogProps {
  show: boolean;
  /** The choices on screen; every change comes back through `onChange`. */
  options: ExportOptions;
  onChange: (options: ExportOptions) => void;
  onCancel: () => void;
  /** "エクスポート": the parent closes the dialog and asks where to write. */
  onExport: () => void;
}

/** The options of a CSV export: encoding, format and which rows. */
export function ExportDialog({ show, options, onChange, onCancel, onExport }: ExportDialogProps) {
  const set = <K extends keyof ExportOptions>(key: K, value: ExportOptions[K]) =>
    onChange({ ...options, [key]: value });

  return (
    <ModalDialog
      show={show}
      icon="bi-file-earmark-arrow-up"
      title="CSVエクスポート設定"
      onCancel={onCancel}
      staticBackdrop
      testId="export-dialog"
      actions={
        <Button variant="primary" onClick={onExport} data-testid="export-confirm">
          <i className="bi bi-download me-1" aria-hidden="true" />
          エクスポート
        </Button>
      }
    >
      <Form noValidate onSubmit={(event) => event.preventDefault()}>
        <Row className="gx-3 gy-2">
          <Col md={6}>
            <OptionCard icon="bi-globe" title="文字エンコーディング" testId="export-card-encoding">
              <Form.Group controlId="export-encoding">
                <Form.Label>文字コード</Form.Label>
                <ChoiceSelect
                  size="sm"
                  value={options.encoding}
                  choices={ENCODING_CHOICES}
                  onChange={(value) => set('encoding', value)}
                  testId="export-encoding"
                />
              </Form.Group>
              {bomOffered(options.encoding) && (
                <>
                  <hr />
                  <SwitchLine
                    id="export-bom"
                    label="BOM付与"
                    hint="バイトオーダーマークを付与"
                    checked={options.bom}
                    onChange={(checked) => set('bom', checked)}
                  />
                </>
              )}
            </OptionCard>
          </Col>
          <Col md={6}>
            <OptionCard icon="bi-code-slash" title="フォーマット設定" testId="export-card-format">
              <Form.Group controlId="export-line-ending">
                <Form.Label>改行コード</Form.Label>
                <ChoiceSelect
                  size="sm"
                  value={options.lineEnding}
                  choices={LINE_ENDING_CHOICES}
                  onChange={(value) => set('lineEnding', value)}
                  testId="export-line-ending"
                />
              </Form.Group>
              <Form.Group controlId="export-delimiter" className="mt-2">
                <Form.Label>区切り文字</Form.Label>
                <ChoiceSelect
                  size="sm"
                  value={options.delimiter}
                  choices={EXPORT_DELIMITER_CHOICES}
                  onChange={(value) => set('delimiter', value)}
                  testId="export-delimiter"
                />
              </Form.Group>
              <hr />
              <Form.Group controlId="export-quote-mode">
                <Form.Label>
                  <i className="bi bi-quote me-1" aria-hidden="true" />
                  クオート囲み
                </Form.Label>
                <ChoiceSelect
                  size="sm"
                  value={options.quoteMode}
                  choices={QUOTE_MODE_CHOICES}
                  onChange={(value) => set('quoteMode', value)}
                  testId="export-quote-mode"
                />
                <Form.Text data-testid="export-quote-hint">
                  {quoteModeHint(options.quoteMode, options.delimiter)}
                </Form.Text>
              </Form.Group>
              <SwitchLine
                id="export-escape-newline"
                className="mt-2"
                icon="bi-arrow-down-up"
                label="改行エスケープ"
                hint="セル内改行を\nでエスケープ"
                checked={options.escapeNewline}
                onChange={(checked) => set('escapeNewline', checked)}
              />
            </OptionCard>
          </Col>
          <Col xs={12}>
            <OptionCard icon="bi-download" title="出力オプション" testId="export-card-output">
              <SwitchLine
                id="export-all"
                icon={options.all ? 'bi-toggle-on text-success' : 'bi-toggle-off text-secondary'}
                label="全件出力"
                hint={allRowsHint(options.all)}
                checked={options.all}
                onChange={(checked) => set('all', checked)}
              />
              <ul className="tv-export-meanings form-text" data-testid="export-all-meanings">
                {ALL_ROWS_MEANINGS.map(({ all, text }) => (
                  <li key={String(all)} className={all === options.all ? 'tv-chosen' : undefined}>
                    {text}
                  </li>
                ))}
              </ul>
            </OptionCard>
          </Col>
        </Row>
      </Form>
    </ModalDialog>
  );
}

function OptionCard({
  icon,
  title,
  testId,
  children,
}: {
  icon: string;
  title: string;
  testId: string;
  children: ReactNode;
}) {
  return (
    <Card className="tv-export-card h-100" data-testid={testId}>
      <Card.Header className="tv-export-card-title">
        <i className={`bi ${icon}`} aria-hidden="true" />
        <span>{title}</span>
      </Card.Header>
      <Card.Body>{children}</Card.Body>
    </Card>
  );
}

interface SwitchLineProps {
  id: string;
  label: string;
  hint: string;
  icon?: string;
  className?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}

/** A label with its hint below, and the switch at the right end of the line. */
function SwitchLine({ id, label, hint, icon, className, checked, onChange }: SwitchLineProps) {
  return (
    <div className={`tv-export-switch ${className ?? ''}`}>
      <label htmlFor={id} className="tv-export-switch-text">
        <span className="tv-export-switch-label">
          {icon && <i className={`bi ${icon} me-1`} aria-hidden="true" />}
          {label}
        </span>
        <span className="form-text mt-0" data-testid={`${id}-hint`}>
          {hint}
        </span>
      </label>
      <Form.Check
        type="switch"
        id={id}
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
        data-testid={id}
        aria-label={label}
      />
    </div>
  );
}
