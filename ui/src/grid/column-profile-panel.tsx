import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { ProfileBin, ProfileReply } from '../bridge';
import type { ColumnFilter } from '../lib/column-list';
import {
  barPercent,
  binConditions,
  binRangeText,
  countText,
  dateText,
  figureText,
  scopeText,
  valueCondition,
  valueText,
  type CompanionKind,
  type DateProfile,
  type NumericProfile,
} from '../lib/column-profile';
import type { ColumnProfile } from './use-column-profile';

const PERIODS: Readonly<Record<DateProfile['period'], string>> = {
  day: '日ごと',
  month: '月ごと',
  year: '年ごと',
};

export interface ColumnProfilePanelProps {
  profile: ColumnProfile;
  /** The display name of the profiled column ("B"). */
  name: string;
}

/**
 * The profile of one column beside the grid: counts, the range of its numbers and dates with a
 * histogram of each, and its most common values. A click on a bar or a value filters the sheet to
 * the rows it counted. Escape or × closes it at once, also while it is computed.
 */
export function ColumnProfilePanel({ profile, name }: ColumnProfilePanelProps) {
  const panel = useRef<HTMLElement>(null);
  const { origin, reply, error, close } = profile;

  // The keyboard follows the panel when it opens for a column, so Escape reaches it.
  useEffect(() => {
    panel.current?.focus({ preventScroll: true });
  }, [origin]);

  // Escape closes it from the grid too, unless it ends something else first: a cell edit, a
  // dialog, the search bar or a menu take it for themselves. That is judged before anyone hears
  // the key: the first to hear it may close its dialog at once, and the grid marks every key as
  // handled, Escape with no edit to end included.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      const target = event.target as HTMLElement | null;
      const inPanel = panel.current?.contains(target) ?? false;
      const editing = target?.closest('[data-editing="true"]');
      const typing = target?.matches('input, textarea') && target.dataset.testid !== 'cell-input';
      const menuOrDialog = document.querySelector(
        '.modal, [data-testid="grid-menu"], [data-testid="header-menu"]',
      );
      if (menuOrDialog || (!inPanel && (editing || typing))) return;
      close();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [close]);

  return (
    <aside
      ref={panel}
      className="tv-profile"
      tabIndex={-1}
      aria-label={`列のプロファイル: ${name}`}
      data-testid="profile-panel"
      data-column={origin ?? ''}
      data-state={error !== null ? 'failed' : reply ? 'ready' : 'loading'}
    >
      <header className="tv-profile-header">
        <i className="bi bi-bar-chart-line" aria-hidden="true" />
        <span className="tv-profile-title">列のプロファイル: {name}</span>
        <button
          type="button"
          className="btn-close"
          aria-label="閉じる"
          title="閉じる (Esc)"
          onClick={close}
          data-testid="profile-close"
        />
      </header>
      <div className="tv-profile-body">
        {error !== null ? (
          <div className="tv-profile-error" data-testid="profile-error">
            プロファイルを計算できませんでした。
            <div className="tv-profile-detail">{error}</div>
          </div>
        ) : reply ? (
          <ProfileFigures reply={reply} profile={profile} />
        ) : (
          <div className="tv-profile-loading" data-testid="profile-loading">
            <span className="spinner-border spinner-border-sm" aria-hidden="true" />
            集計しています...
          </div>
        )}
      </div>
    </aside>
  );
}

function ProfileFigures({ reply, profile }: { reply: ProfileReply; profile: ColumnProfile }) {
  return (
    <>
      <div className="tv-profile-scope" data-testid="profile-scope">
        {profile.filtered && <i className="bi bi-funnel-fill" aria-hidden="true" />}
        {scopeText(profile.filtered, reply.rows)}
      </div>
      <Figures
        rows={[
          ['行数', countText(reply.rows), 'rows'],
          ['空のセル', countText(reply.empty), 'empty'],
          ['異なる値', countText(reply.distinct), 'distinct'],
        ]}
      />
      {reply.numeric && <NumericSection numeric={reply.numeric} onNarrow={profile.narrow} />}
      {reply.date && <DateSection date={reply.date} onNarrow={profile.narrow} />}
      <CommonValues common={reply.common} onNarrow={profile.narrow} />
    </>
  );
}

function Figures({ rows }: { rows: readonly (readonly [string, string, string])[] }) {
  return (
    <dl className="tv-profile-figures">
      {rows.map(([label, value, key]) => (
        <div key={key}>
          <dt>{label}</dt>
          <dd data-testid={`profile-${key}`}>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Section({
  title,
  testId,
  children,
}: {
  title: string;
  testId: string;
  children: ReactNode;
}) {
  return (
    <section className="tv-profile-section" data-testid={testId}>
      <h6>{title}</h6>
      {children}
    </section>
  );
}

type Narrow = (conditions: readonly ColumnFilter[]) => void;

function NumericSection({ numeric, onNarrow }: { numeric: NumericProfile; onNarrow: Narrow }) {
  return (
    <Section title="数値" testId="profile-numeric">
      <Figures
        rows={[
          ['個数', countText(numeric.count), 'numeric-count'],
          ['最小', valueText(numeric.min), 'numeric-min'],
          ['最大', valueText(numeric.max), 'numeric-max'],
          ['平均', figureText(numeric.mean), 'numeric-mean'],
          ['中央値', valueText(numeric.median), 'numeric-median'],
        ]}
      />
      <Histogram
        kind="real"
        bins={numeric.bins}
        range={numeric}
        ends={[figureText(numeric.min), figureText(numeric.max)]}
        onNarrow={onNarrow}
      />
    </Section>
  );
}

function DateSection({ date, onNarrow }: { date: DateProfile; onNarrow: Narrow }) {
  return (
    <Section title={`日付 (${PERIODS[date.period]})`} testId="profile-date">
      <Figures
        rows={[
          ['個数', countText(date.count), 'date-count'],
          ['最初', dateText(date.min) ?? String(date.min), 'date-min'],
          ['最後', dateText(date.max) ?? String(date.max), 'date-max'],
        ]}
      />
      <Histogram
        kind="date"
        bins={date.bins}
        range={date}
        ends={[date.bins[0]?.label ?? '', date.bins[date.bins.length - 1]?.label ?? '']}
        onNarrow={onNarrow}
      />
    </Section>
  );
}

interface HistogramProps {
  kind: CompanionKind;
  bins: readonly (ProfileBin & { label?: string })[];
  range: { min: number; max: number };
  /** The texts under the first and the last bar. */
  ends: [string, string];
  onNarrow: Narrow;
}

/** Bars of equal width; hovering one tells its range and count, a click filters to its cells. */
function Histogram({ kind, bins, range, ends, onNarrow }: HistogramProps) {
  const [hovered, setHovered] = useState<number | null>(null);
  const largest = Math.max(0, ...bins.map((bin) => bin.count));
  const shown = hovered !== null ? bins[hovered] : undefined;
  return (
    <div className="tv-histogram" data-testid={`profile-histogram-${kind}`}>
      <div className="tv-histogram-bars" onMouseLeave={() => setHovered(null)}>
        {bins.map((bin, at) => {
          const conditions = binConditions(kind, bin, range);
          const label = `${binRangeText(bin)}: ${countText(bin.count)} 行`;
          return (
            <button
              key={at}
              type="button"
              className="tv-histogram-bar"
              disabled={conditions === null}
              aria-label={label}
              onMouseEnter={() => setHovered(at)}
              onFocus={() => setHovered(at)}
              onClick={() => conditions && onNarrow(conditions)}
              data-testid="profile-bar"
              data-count={bin.count}
            >
              <span style={{ height: `${barPercent(bin.count, largest)}%` }} />
            </button>
          );
        })}
      </div>
      <div className="tv-histogram-ends">
        <span>{ends[0]}</span>
        <span>{ends[1]}</span>
      </div>
      <div className="tv-histogram-hover" data-testid="profile-hover">
        {shown ? `${binRangeText(shown)}: ${countText(shown.count)} 行` : '棒をクリックで絞り込み'}
      </div>
    </div>
  );
}

function CommonValues({ common, onNarrow }: { common: ProfileReply['common']; onNarrow: Narrow }) {
  const largest = Math.max(0, ...common.map((item) => item.count));
  return (
    <Section title="よく出る値 (上位 10)" testId="profile-common">
      {common.length === 0 ? (
        <div className="tv-profile-none">空でない値はありません</div>
      ) : (
        <ul className="tv-common-values">
          {common.map((item) => (
            <li key={item.value}>
              <button
                type="button"
                className="tv-common-value"
                title={`「${item.value}」に等しい行に絞り込む`}
                onClick={() => onNarrow([valueCondition(item.value)])}
                data-testid="profile-value"
                data-value={item.value}
                data-count={item.count}
              >
                <span
                  className="tv-common-bar"
                  style={{ width: `${barPercent(item.count, largest)}%` }}
                />
                <span className="tv-common-text">{item.value}</span>
                <span className="tv-common-count">{countText(item.count)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}
