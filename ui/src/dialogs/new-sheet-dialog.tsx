import { useRef, useState, type RefObject } from 'react';
import { Button, Col, Form, Row } from 'react-bootstrap';
import { ModalDialog } from '../common/modal-dialog';
import {
  COLUMN_RANGE,
  RECORD_RANGE,
  canCreateSheet,
  newSheetSummary,
  parseLeadingInteger,
} from '../lib/new-sheet';
import { isComposingKey } from '../lib/keyboard-rules';

export interface NewSheetDialogProps {
  show: boolean;
  onCancel: () => void;
  /** Called with the sheet's size; the fields are back at their defaults and the parent hides the dialog. */
  onCreate: (columns: number, records: number) => void;
}

const initialColumns = String(COLUMN_RANGE.initial);
const initialRecords = String(RECORD_RANGE.initial);

/** Asks for the size of a blank sheet. */
export function NewSheetDialog({ show, onCancel, onCreate }: NewSheetDialogProps) {
  const [columnsText, setColumnsText] = useState(initialColumns);
  const [recordsText, setRecordsText] = useState(initialRecords);
  const columnsInput = useRef<HTMLInputElement>(null);

  const columns = parseLeadingInteger(columnsText);
  const records = parseLeadingInteger(recordsText);
  const columnsValid = columns >= COLUMN_RANGE.min && columns <= COLUMN_RANGE.max;
  const recordsValid = records >= RECORD_RANGE.min && records <= RECORD_RANGE.max;
  const enabled = canCreateSheet(columns, records);

  const reset = () => {
    setColumnsText(initialColumns);
    setRecordsText(initialRecords);
  };
  const cancel = () => {
    reset();
    onCancel();
  };
  const create = () => {
    if (!enabled) return;
    reset();
    onCreate(columns, records);
  };

  return (
    <ModalDialog
      show={show}
      icon="bi-table"
      title="新しいシートを作成"
      onCancel={cancel}
      onEntered={() => {
        // Start in the first field, unless the user already picked one while the dialog faded in.
        if (!(document.activeElement instanceof HTMLInputElement)) columnsInput.current?.select();
      }}
      testId="new-sheet-dialog"
      actions={
        <Button
          variant="primary"
          onClick={create}
          disabled={!enabled}
          data-testid="new-sheet-create"
        >
          <i className="bi bi-plus-lg me-1" aria-hidden="true" />
          作成
        </Button>
      }
    >
      <Form
        noValidate
        onSubmit={(event) => event.preventDefault()}
        onKeyDown={(event) => {
          // Enter creates, except while an input method is still composing text.
          if (event.key === 'Enter' && !isComposingKey(event.nativeEvent)) {
            event.preventDefault();
            create();
          }
        }}
      >
        <Row className="g-3">
          <CountField
            label="カラム数"
            hint="1〜50の範囲で指定してください"
            text={columnsText}
            valid={columnsValid}
            onChange={setColumnsText}
            inputRef={columnsInput}
            testId="new-sheet-columns"
          />
          <CountField
            label="レコード数"
            hint="1〜10,000の範囲で指定してください"
            text={recordsText}
            valid={recordsValid}
            onChange={setRecordsText}
            testId="new-sheet-records"
          />
        </Row>
        <p className="text-info mt-4 mb-0 tv-new-sheet-summary">
          <i className="bi bi-table me-2" aria-hidden="true" />
          {newSheetSummary(columns, records)}
        </p>
      </Form>
    </ModalDialog>
  );
}

interface CountFieldProps {
  label: string;
  hint: string;
  text: string;
  valid: boolean;
  onChange: (text: string) => void;
  inputRef?: RefObject<HTMLInputElement>;
  testId: string;
}

/** One whole-number field of the dialog: typed as text, read by its leading digits. */
function CountField({ label, hint, text, valid, onChange, inputRef, testId }: CountFieldProps) {
  return (
    <Col sm={6}>
      <Form.Group controlId={testId}>
        <Form.Label>{label}</Form.Label>
        <Form.Control
          ref={inputRef}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          value={text}
          isInvalid={!valid}
          onChange={(event) => onChange(event.target.value)}
          data-testid={testId}
        />
        <Form.Text className={valid ? undefined : 'text-danger'}>{hint}</Form.Text>
      </Form.Group>
    </Col>
  );
}
