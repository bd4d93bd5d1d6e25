import { useEffect, useState, type ReactNode } from 'react';
import { OverlayTrigger, Tooltip } from 'react-bootstrap';

export interface SlotTooltipProps {
  text: string;
  placement: 'top' | 'bottom';
  /** The control is disabled now. */
  disabled?: boolean;
  /** A click hides the tooltip: it opens a dialog whose corner the tooltip would cover. */
  hideOnClick?: boolean;
  /** Class of the wrapper the control sits in. */
  slotClassName: string;
  tooltipClassName?: string;
  children: ReactNode;
}

/**
 * A hover tooltip for a control that may be disabled. The control sits in a wrapper, which keeps
 * the tooltip working while the control is disabled. A control that turns disabled under the
 * pointer (the last page reached, say) sends no more pointer events, so its tooltip would never
 * hear the pointer leave: it is hidden when that happens.
 */
export function SlotTooltip(props: SlotTooltipProps) {
  const { disabled, hideOnClick } = props;
  const [show, setShow] = useState(false);
  useEffect(() => {
    if (disabled) setShow(false);
  }, [disabled]);
  return (
    <OverlayTrigger
      placement={props.placement}
      trigger="hover"
      show={show}
      onToggle={setShow}
      overlay={<Tooltip className={props.tooltipClassName}>{props.text}</Tooltip>}
    >
      <span
        className={props.slotClassName}
        // Before the control's own click, as the pointer stays where it clicked.
        onClickCapture={hideOnClick ? () => setShow(false) : undefined}
      >
        {props.children}
      </span>
    </OverlayTrigger>
  );
}
