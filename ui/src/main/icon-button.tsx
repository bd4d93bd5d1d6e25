import { OverlayTrigger, Tooltip } from 'react-bootstrap';

export interface IconButtonProps {
  /** A bootstrap-icons name, e.g. "bi-plus-lg". */
  icon: string;
  tooltip: string;
  onClick: () => void;
  testId?: string;
}

/** A borderless icon button of the tab bar, explained by a tooltip. */
export function IconButton({ icon, tooltip, onClick, testId }: IconButtonProps) {
  return (
    <OverlayTrigger placement="top" trigger="hover" overlay={<Tooltip>{tooltip}</Tooltip>}>
      <button
        type="button"
        className="tv-icon-button"
        aria-label={tooltip}
        onClick={onClick}
        data-testid={testId}
      >
        <i className={`bi ${icon}`} aria-hidden="true" />
      </button>
    </OverlayTrigger>
  );
}
