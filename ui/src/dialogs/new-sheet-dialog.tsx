import { useRef, type RefObject } from 'react';
import { Button, Col, Form, Row } from 'react-bootstrap';
import { ModalDialog } from '../common/modal-dialog';
import { newSheetSummary } from '../lib/new-sheet';
import { isComposingKey } from '../lib/keyboard-rules';
import { useSheetSize, type SheetSize } from './use-sheet-size';

export interface NewSheetDialogProps {
  show: boolean;
  onCancel: () => void;
  /** Called with the sheet's size; the fields are back at their defaults and the parent hides the dialog. */
  onCreate: (columns: number, records: number) => void;
}

/** Asks for the size of a blank sheet. */
export function NewSheetDialog({ show, onCancel, onCreate }: NewSheetDialogProps) {
  const size = useSheetSize();
  const columnsInput = useRef<HTMLInputElement>(null);

  const cancel = () => {
    size.reset();
    onCancel();
  };
  const create = () => {
    if (!size.enabled) return;
    size.reset();
    onCreate(size.columns, size.records);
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
          disabled={!size.enabled}
          data-testid="new-sheet-create"
        >
          <i className="bi bi-plus-lg me-1" aria-hidden="true" />
          作成
        </Button>
      }
    >
      <SheetSizeForm size={size} columnsInput={columnsInput} onCreate={create} />
    </ModalDialog>
  );
}

interface SheetSizeFormProps {
  size: SheetSize;
  columnsInput: RefObject<HTMLInputElement>;
  onCreate: () => void;
}

/** The two count fields and the line telling what will be made; Enter creates. */
function SheetSizeForm({ size, columnsInput, onCreate }: SheetSizeFormProps) {
  return (
    <Form
      noValidate
      onSubmit={(event) => event.preventDefault()}
      onKeyDown={(event) => {
        // Enter creates, except while an input method is still composing text.
        if (event.key === 'Enter' && !isComposingKey(event.nativeEvent)) {
          event.preventDefault();
          onCreate();
        }
      }}
    >
      <Row className="g-3">
        <CountField
          label="カラム数"
          hint="1〜50の範囲で指定してください"
          text={size.columnsText}
          valid={size.columnsValid}
          onChange={size.setColumnsText}
          inputRef={columnsInput}
          testId="new-sheet-columns"
        />
        <CountField
          label="レコード数"
          hint="1〜10,000の範囲で指定してください"
          text={size.recordsText}
          valid={size.recordsValid}
          onChange={size.setRecordsText}
          testId="new-sheet-records"
        />
      </Row>
      <p className="text-info mt-4 mb-0 tv-new-sheet-summary">
        <i className="bi bi-table me-2" aria-hidden="true" />
        {newSheetSummary(size.columns, size.records)}
      </p>
    </Form>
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
