import type { ReactNode } from 'react';
import { Button, Modal } from 'react-bootstrap';

export interface ModalDialogProps {
  show: boolean;
  /** A bootstrap-icons name, e.g. "bi-table". */
  icon: string;
  title: string;
  /** Escape, the close button, "キャンセル" and (unless `staticBackdrop`) a click outside. */
  onCancel: () => void;
  /** The buttons after "キャンセル", right-aligned in the footer. */
  actions?: ReactNode;
  /** Ignore clicks outside the dialog instead of cancelling. */
  staticBackdrop?: boolean;
  /** Called once the dialog is on screen, e.g. to focus a field. */
  onEntered?: () => void;
  testId?: string;
  /** Room for side-by-side cards or a table of columns. */
  wide?: boolean;
  children: ReactNode;
}

// While a dialog fades out it is still drawn, and a second press of its main button (a quick
// double click, a repeated Enter) would act again: a second sheet, a second export. Its content
// stops taking input the moment it is asked to close. React 18 does not know `inert` and
// passes it on as a plain attribute.
const inertWhileClosing = (show: boolean) => (show ? {} : { inert: '' });

// A dialog's fade is over when the dialog itself hears its transition end, or else when the
// library's timer says so. But that timer stands down at any transition end the dialog hears,
// also one bubbling up from inside it (a field's focus ring), and a dialog closed while it still
// fades in may never run its own fade at all: it then stayed in the page for good, invisible, the
// page still marked as under a dialog and the next dialog's Escape going nowhere. So each fade
// tells its own end once its time is up; one that already ended is no longer listening.
function endFadeInTime(node: HTMLElement) {
  const style = getComputedStyle(node);
  const seconds = parseFloat(style.transitionDuration) + parseFloat(style.transitionDelay);
  const ms = Number.isFinite(seconds) ? seconds * 1000 : 0;
  window.setTimeout(() => node.dispatchEvent(new Event('transitionend')), ms + 50);
}

/** The program's one dialog frame: icon and title, body, and a footer of buttons. */
export function ModalDialog({
  show,
  icon,
  title,
  onCancel,
  actions,
  staticBackdrop = false,
  onEntered,
  testId,
  wide = false,
  children,
}: ModalDialogProps) {
  return (
    <Modal
      show={show}
      onHide={onCancel}
      // The page-wide key rules cancel Escape's default to keep the web view from acting on it,
      // and a cancelled Escape no longer hides a Bootstrap modal. So the dialog closes itself
      // here, and marks the event handled so that the modal does not close it a second time.
      onEscapeKeyDown={(event) => {
        event.preventDefault();
        onCancel();
      }}
      backdrop={staticBackdrop ? 'static' : true}
      onEntering={endFadeInTime}
      onEntered={onEntered}
      onExiting={endFadeInTime}
      centered
      // In a small window the body scrolls and the footer's buttons stay in reach.
      scrollable
      dialogClassName={wide ? 'tv-modal tv-modal-wide' : 'tv-modal'}
      data-testid={testId}
    >
      <Modal.Header closeButton closeLabel="閉じる">
        <Modal.Title as="h2" className="tv-modal-title">
          <i className={`bi ${icon}`} aria-hidden="true" />
          <span>{title}</span>
        </Modal.Title>
      </Modal.Header>
      <Modal.Body {...inertWhileClosing(show)}>{children}</Modal.Body>
      <Modal.Footer {...inertWhileClosing(show)}>
        <Button variant="secondary" onClick={onCancel}>
          キャンセル
        </Button>
        {actions}
      </Modal.Footer>
    </Modal>
  );
}
