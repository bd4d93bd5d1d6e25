import { useState } from 'react';
import { Button, Card, Form } from 'react-bootstrap';
import { ModalDialog } from '../common/modal-dialog';
import {
  isUsableTableName,
  namesFromFirstRow,
  setColumnName,
  setColumnShown,
  shownCountText,
} from '../lib/advanced-settings';
import type { ColumnEntry } from '../lib/column-list';

export interface AdvancedSettingsDialogProps {
  show: boolean;
  table: string;
  columns: readonly ColumnEntry[];
  /** The values of the grid's first row, by grid column. */
  firstRow: () => readonly (string | null)[];
  onCancel: () => void;
  onApply: (name: string, columns: ColumnEntry[]) => void;
}

interface Draft {
  name: string;
  columns: ColumnEntry[];
}

/** The sheet's table name, and the names and visibility of its columns, edited on a copy. */
export function AdvancedSettingsDialog(props: AdvancedSettingsDialogProps) {
  const { show, table, columns, firstRow, onCancel, onApply } = props;
  // A fresh copy each time the dialog opens; nothing reaches the sheet before "適用".
  const [draft, setDraft] = useState<Draft | null>(null);
  const [wasShown, setWasShown] = useState(false);
  if (show !== wasShown) {
    setWasShown(show);
    if (show) setDraft({ name: table, columns: columns.map((entry) => ({ ...entry })) });
  }
  const current = draft ?? { name: table, columns: [] };
  const nameUsable = isUsableTableName(current.name);
  const change = (next: Partial<Draft>) => setDraft({ ...current, ...next });

  return (
    <ModalDialog
      show={show}
      icon="bi-gear"
      title="高度な設定"
      onCancel={onCancel}
      staticBackdrop
      wide
      testId="advanced-settings-dialog"
      actions={
        <Button
          variant="primary"
          disabled={!nameUsable}
          onClick={() => onApply(current.name, current.columns)}
          data-testid="advanced-apply"
        >
          適用
        </Button>
      }
    >
      <div className="tv-advanced">
        <Card className="tv-advanced-table">
          <Card.Header className="tv-card-heading">
            <span>
              <i className="bi bi-database me-2" aria-hidden="true" />
              テーブル設定
            </span>
          </Card.Header>
          <Card.Body>
            <Form.Group controlId="advanced-table-name">
              <Form.Label>テーブル名</Form.Label>
              <Form.Control
                type="text"
                autoComplete="off"
                value={current.name}
                isInvalid={!nameUsable}
                onChange={(event) => change({ name: event.target.value })}
                data-testid="advanced-table-name"
              />
              <Form.Control.Feedback type="invalid">
                テーブル名を入力してください
              </Form.Control.Feedback>
            </Form.Group>
            <hr />
            <Form.Label>
              <i className="bi bi-magic me-2" aria-hidden="true" />
              自動設定
            </Form.Label>
            <Button
              variant="outline-primary"
              className="w-100"
              onClick={() => change({ columns: namesFromFirstRow(current.columns, firstRow()) })}
              data-testid="advanced-header-row"
            >
              ヘッダー行をカラム名に設定
            </Button>
            <Form.Text>最初の行をカラム名として使用します</Form.Text>
          </Card.Body>
        </Card>
        <Card className="tv-advanced-columns">
          <Card.Header className="tv-card-heading">
            <span>
              <i className="bi bi-columns-gap me-2" aria-hidden="true" />
              カラム設定
            </span>
            <span className="tv-shown-count" data-testid="advanced-shown-count">
              {shownCountText(current.columns)}
            </span>
          </Card.Header>
          <Card.Body className="p-0">
            <div className="tv-column-table" role="table">
              <div className="tv-column-row tv-column-head" role="row">
                <span role="columnheader">表示</span>
                <span role="columnheader">カラム (表示)</span>
                <span role="columnheader">カラム (DB)</span>
                <span role="columnheader">数値カラム</span>
                <span role="columnheader">日付カラム</span>
              </div>
              <div className="tv-column-rows" data-testid="advanced-columns">
                {current.columns.map((entry) => (
                  <div
                    className="tv-column-row"
                    role="row"
                    key={entry.origin}
                    data-testid="advanced-column"
                    data-origin={entry.origin}
                  >
                    <span role="cell">
                      <Form.Check
                        type="checkbox"
                        checked={entry.enable}
                        aria-label={`${entry.name} を表示`}
                        onChange={(event) =>
                          change({
                            columns: setColumnShown(
                              current.columns,
                              entry.origin,
                              event.target.checked,
                            ),
                          })
                        }
                        data-testid="advanced-column-shown"
                      />
                    </span>
                    <span role="cell" className="tv-column-name">
                      <i
                        className={`bi ${entry.enable ? 'bi-eye text-success' : 'bi-eye-slash text-secondary'}`}
                        aria-hidden="true"
                      />
                      <Form.Control
                        size="sm"
                        type="text"
                        autoComplete="off"
                        value={entry.name}
                        disabled={!entry.enable}
                        onChange={(event) =>
                          change({
                            columns: setColumnName(
                              current.columns,
                              entry.origin,
                              event.target.value,
                            ),
                          })
                        }
                        data-testid="advanced-column-name"
                      />
                    </span>
                    <code role="cell">{entry.origin}</code>
                    <code role="cell">{entry.origin}_real</code>
                    <code role="cell">{entry.origin}_date</code>
                  </div>
                ))}
              </div>
            </div>
          </Card.Body>
        </Card>
      </div>
    </ModalDialog>
  );
}
