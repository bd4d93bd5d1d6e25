import { useEffect, useRef, type ReactNode, type RefObject } from 'react';
import { Button, Spinner } from 'react-bootstrap';
import { SlotTooltip } from '../common/slot-tooltip';
import { isComposingKey } from '../lib/keyboard-rules';
import { groupDigits } from '../lib/paging';
import { MATCH_CAP } from '../lib/search';
import type { Search } from './use-search';

/** A tooltip above a control of the bar, also while the control is disabled. */
function Tip({
  text,
  disabled,
  children,
}: {
  text: string;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <SlotTooltip
      text={text}
      placement="top"
      disabled={disabled}
      slotClassName="tv-search-slot"
      tooltipClassName="tv-search-tooltip"
    >
      {children}
    </SlotTooltip>
  );
}

/** The floating search bar over the grid; it searches the loaded page only. */
export function SearchBar({ search }: { search: Search }) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (search.shown) field.current?.focus();
  }, [search.shown]);
  if (!search.shown) return null;

  const blank = search.text.trim() === '';
  return (
    <div className="tv-search-bar" role="search" data-testid="search-bar">
      <Tip text="閉じる (Esc)">
        <button
          type="button"
          className="btn-close tv-search-close"
          aria-label="閉じる"
          onClick={search.close}
          data-testid="search-close"
        />
      </Tip>
      <div className="tv-search-row">
        <StepButton search={search} direction="previous" />
        <SearchField search={search} field={field} />
        <Tip text="検索" disabled={blank}>
          <Button
            variant="primary"
            size="sm"
            disabled={blank}
            onClick={search.search}
            data-testid="search-run"
          >
            検索
          </Button>
        </Tip>
        <StepButton search={search} direction="next" />
        <SearchCounter search={search} />
        <Tip text="高度な検索設定" disabled>
          <Button variant="outline-secondary" size="sm" disabled data-testid="search-more">
            詳細
            <i className="bi bi-chevron-up ms-1" aria-hidden="true" />
          </Button>
        </Tip>
      </div>
    </div>
  );
}

const STEPS = {
  previous: { tip: '前へ (Shift+Enter)', label: '前へ', icon: 'bi-arrow-left' },
  next: { tip: '次へ (Enter)', label: '次へ', icon: 'bi-arrow-right' },
} as const;

/** Moves to the previous or the next match; there is none to move to before a search found one. */
function StepButton({ search, direction }: { search: Search; direction: keyof typeof STEPS }) {
  const { tip, label, icon } = STEPS[direction];
  return (
    <Tip text={tip} disabled={!search.hasMatches}>
      <Button
        variant="outline-secondary"
        size="sm"
        disabled={!search.hasMatches}
        onClick={search[direction]}
        aria-label={label}
        data-testid={`search-${direction}`}
      >
        <i className={`bi ${icon}`} aria-hidden="true" />
      </Button>
    </Tip>
  );
}

/** The searched text, with its keys (Enter, Shift+Enter, Escape) and a button that empties it. */
function SearchField({ search, field }: { search: Search; field: RefObject<HTMLInputElement> }) {
  return (
    <div className="tv-search-field">
      <input
        ref={field}
        type="text"
        className="form-control form-control-sm"
        placeholder="検索..."
        autoComplete="off"
        value={search.text}
        onChange={(event) => search.setText(event.target.value)}
        onKeyDown={(event) => {
          // Enter that ends an input method's composition is not a search.
          if (isComposingKey(event.nativeEvent)) return;
          if (event.key === 'Enter') {
            event.preventDefault();
            if (event.shiftKey) search.previous();
            else if (search.hasMatches) search.next();
            else search.search();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            search.close();
          }
        }}
        data-testid="search-text"
      />
      {search.text !== '' && (
        <Tip text="クリア">
          <button
            type="button"
            className="tv-search-clear"
            aria-label="クリア"
            onClick={() => {
              search.setText('');
              field.current?.focus();
            }}
            data-testid="search-clear"
          >
            <i className="bi bi-x" aria-hidden="true" />
          </button>
        </Tip>
      )}
    </div>
  );
}

/** Where the current match is among the matches, or a spinner while the search runs. */
function SearchCounter({ search }: { search: Search }) {
  return (
    <span
      className="tv-search-counter"
      data-testid="search-counter"
      data-searching={search.searching}
      title={
        search.capped
          ? `一致が多すぎるため、先頭 ${groupDigits(MATCH_CAP)} 件のみ移動・強調します`
          : undefined
      }
    >
      {search.searching ? (
        <Spinner animation="border" size="sm" role="status" aria-label="検索中" />
      ) : (
        (search.counter ?? '')
      )}
    </span>
  );
}
