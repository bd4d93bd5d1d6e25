import { Button } from 'react-bootstrap';
import { ModalDialog } from '../common/modal-dialog';

export interface UnappliedEditsDialogProps {
  show: boolean;
  onCancel: () => void;
  /** The user accepts that the edits still in the grid are not written (or are dropped). */
  onContinue: () => void;
  /** What is about to happen: the sheet written out, or the page left and its edits dropped. */
  action: 'save' | 'export' | 'discard';
}

const CONSEQUENCES: Record<UnappliedEditsDialogProps['action'], string> = {
  save: 'このまま保存すると、編集前の内容が出力されます。',
  export: 'このままエクスポートすると、編集前の内容が出力されます。',
  discard: 'このまま続けると、編集内容は破棄されます。',
};

/**
 * Warns before writing a sheet out, or leaving its page, while edits in the grid have not reached
 * the table.
 */
export function UnappliedEditsDialog({
  show,
  onCancel,
  onContinue,
  action,
}: UnappliedEditsDialogProps) {
  return (
    <ModalDialog
      show={show}
      icon="bi-exclamation-triangle text-warning"
      title="未反映の編集があります"
      onCancel={onCancel}
      testId="unapplied-edits-dialog"
      actions={
        <Button variant="warning" onClick={onContinue} data-testid="unapplied-edits-continue">
          このまま続ける
        </Button>
      }
    >
      <p className="mb-0">
        編集内容がまだ反映されていません。
        <br />
        {CONSEQUENCES[action]}
      </p>
    </ModalDialog>
  );
}
