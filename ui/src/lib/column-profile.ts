import type { ProfileBin, ProfileReply } from '../bridge/commands';
import type { ColumnEntry, ColumnFilter } from './column-list';
import { groupDigits } from './paging';
import { dateValue } from './sql-text';

export type NumericProfile = NonNullable<ProfileReply['numeric']>;
export type DateProfile = NonNullable<ProfileReply['date']>;

/** Rows and cells as the panel counts them: grouped digits, "1,234,567". */
export function countText(n: number): string {
  return groupDigits(n);
}

// Six significant digits read at a glance; the integer part is never cut.
const SIGNIFICANT = 6;

/**
 * A computed figure (a mean, a bin's edge): whole numbers as they are, others rounded to about
 * six significant digits but never to fewer than two decimals (a mean of 500,000.5 stays so), and
 * very large or very small ones in exponent form, where grouped digits would be a long row of
 * zeros.
 */
export function figureText(n: number): string {
  if (!Number.isFinite(n)) return String(n);
  const size = Math.abs(n);
  if (size >= 1e15 || (size > 0 && size < 1e-4)) return n.toExponential(3);
  if (Number.isInteger(n)) return groupDigits(n);
  // Digits before the point, or the zeros after it counted as negative (0.00012 → -3).
  const lead = Math.floor(Math.log10(size)) + 1;
  const digits = new Intl.NumberFormat('ja-JP', {
    maximumFractionDigits: Math.min(20, Math.max(2, SIGNIFICANT - lead)),
  });
  return digits.format(n);
}

/**
 * A value a cell holds (a minimum, a maximum, a median): every digit it has, since the user may
 * filter by it, grouped like counts; exponent form only where grouping would run long.
 */
export function valueText(n: number): string {
  if (!Number.isFinite(n)) return String(n);
  const size = Math.abs(n);
  if (size >= 1e15 || (size > 0 && size < 1e-6)) return String(n);
  return groupDigits(n);
}

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/**
 * Unix seconds as the date rule writes them, read as UTC: "YYYY-MM-DD", with " HH:MM:SS" unless
 * the moment is a midnight. Null outside the years 0000–9999, which the rule cannot write.
 */
export function dateText(seconds: number): string | null {
  const date = new Date(seconds * 1000);
  const year = date.getUTCFullYear();
  if (!Number.isFinite(year) || year < 0 || year > 9999) return null;
  const day = `${pad(year, 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
  const time = seconds - Math.floor(seconds / 86400) * 86400;
  if (time === 0) return day;
  return `${day} ${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())}`;
}

/** A bar's range for its hover text: "10 – 15" for numbers, the backend's label for dates. */
export function binRangeText(bin: ProfileBin & { label?: string }): string {
  if (bin.label !== undefined) return bin.label;
  return `${figureText(bin.from)} – ${figureText(bin.to)}`;
}

/**
 * A bar's length in percent of the longest: a bar of one cell among millions still shows as a
 * sliver, since "none" and "a few" must look different.
 */
export function barPercent(count: number, largest: number): number {
  if (count <= 0 || largest <= 0) return 0;
  return Math.max(1.5, Math.min(100, (count / largest) * 100));
}

export type CompanionKind = 'real' | 'date';

/** A bound's value as a condition holds it: the number's shortest exact text, or the date. */
function boundText(kind: CompanionKind, value: number): string | null {
  return kind === 'real' ? String(value) : dateText(value);
}

function bound(
  kind: CompanionKind,
  operator: '>' | '<',
  value: number | null,
): ColumnFilter | null {
  if (value === null || !Number.isFinite(value)) return null;
  const text = boundText(kind, value);
  return text === null ? null : { operator, value: text, compareType: kind };
}

// A value just below `value` and one just above it, far enough that it is another number.
const beneath = (kind: CompanionKind, value: number) =>
  kind === 'date' ? value - 1 : value - Math.max(1, Math.abs(value));
const beyond = (kind: CompanionKind, value: number) =>
  kind === 'date' ? value + 1 : value + Math.max(1, Math.abs(value));

/**
 * The conditions selecting exactly a bar's cells: '>' its `above` and '<' its `below` on the
 * column's number or date companion. A bar that needs neither bound (every value in one bar)
 * still keeps out the cells holding no number or date, by a bound beyond the column's range.
 * Null when there is nothing to select: an empty bar.
 */
export function binConditions(
  kind: CompanionKind,
  bin: ProfileBin,
  range: Pick<NumericProfile | DateProfile, 'min' | 'max'>,
): ColumnFilter[] | null {
  if (bin.count <= 0) return null;
  const conditions = [bound(kind, '>', bin.above), bound(kind, '<', bin.below)].filter(
    (condition): condition is ColumnFilter => condition !== null,
  );
  if (conditions.length > 0) return conditions;
  const lower = bound(kind, '>', beneath(kind, range.min));
  if (lower) return [lower];
  const upper = bound(kind, '<', beyond(kind, range.max));
  return upper ? [upper] : null;
}

/** The condition a click on a common value sets: the column's text equals it. */
export function valueCondition(value: string): ColumnFilter {
  return { operator: '=', value };
}

// A bound as a number, to tell which of two bounds of the same kind is the stricter.
function boundValue(condition: ColumnFilter): number | null {
  if (condition.compareType === 'date') return dateValue(condition.value);
  if (condition.compareType === 'string') return null;
  const value = Number(condition.value);
  return Number.isFinite(value) ? value : null;
}

// Whether `kept` says nothing that `added` does not already: the same condition, or a looser
// bound on the same side and companion.
function impliedBy(kept: ColumnFilter, added: ColumnFilter): boolean {
  const sameKind = (kept.compareType ?? 'real') === (added.compareType ?? 'real');
  if (kept.operator !== added.operator || !sameKind) return false;
  if (kept.value === added.value) return true;
  if (added.operator !== '>' && added.operator !== '<') return false;
  const old = boundValue(kept);
  const fresh = boundValue(added);
  if (old === null || fresh === null) return false;
  return added.operator === '>' ? old <= fresh : old >= fresh;
}

/**
 * The column list after a click in a column's profile: the column keeps its conditions and gains
 * those of the click, all of which must hold. The profile counted the rows the current filters
 * let through, so narrowing them shows exactly the rows the bar or value counted; replacing the
 * column's conditions could bring back rows they kept out. A condition made redundant by a new
 * one (a looser bound on the same side) goes, so clicking bar after bar keeps the list short.
 */
export function narrowFilters(
  list: readonly ColumnEntry[],
  origin: string,
  added: readonly ColumnFilter[],
): ColumnEntry[] {
  return list.map((entry) => {
    const filters = entry.filters.map((filter) => ({ ...filter }));
    if (entry.origin !== origin) return { ...entry, filters };
    const kept = filters.filter((filter) => !added.some((fresh) => impliedBy(filter, fresh)));
    return { ...entry, filters: [...kept, ...added.map((condition) => ({ ...condition }))] };
  });
}

/** The panel's note on which rows it counts. */
export function scopeText(filtered: boolean, rows: number): string {
  return filtered ? `フィルター適用中: ${countText(rows)} 行` : `全 ${countText(rows)} 行`;
}
