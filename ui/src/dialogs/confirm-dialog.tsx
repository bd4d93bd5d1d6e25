import { Button } from 'react-bootstrap';
import { ModalDialog } from '../common/modal-dialog';

export interface ConfirmDialogProps {
  show: boolean;
  title: string;
  /** The question's sentences, each on its own line. */
  lines: readonly string[];
  /** The button that goes on, after "キャンセル". */
  confirm: string;
  onCancel: () => void;
  onConfirm: () => void;
  testId: string;
}

/** A question before an action that loses or replaces something: go on, or cancel. */
export function ConfirmDialog({
  show,
  title,
  lines,
  confirm,
  onCancel,
  onConfirm,
  testId,
}: ConfirmDialogProps) {
  return (
    <ModalDialog
      show={show}
      icon="bi-exclamation-triangle text-warning"
      title={title}
      onCancel={onCancel}
      testId={testId}
      actions={
        <Button variant="warning" onClick={onConfirm} data-testid={`${testId}-confirm`}>
          {confirm}
        </Button>
      }
    >
      <p className="mb-0" data-testid={`${testId}-text`}>
        {lines.map((line, index) => (
          <span key={index}>
            {index > 0 && <br />}
            {line}
          </span>
        ))}
      </p>
    </ModalDialog>
  );
}
