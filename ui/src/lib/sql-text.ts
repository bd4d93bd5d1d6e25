/** A table or column name as an SQL identifier: in double quotes, with inner quotes doubled. */
export function quoteIdentifier(name: string): string {
  return '"' + name.replaceAll('"', '""') + '"';
}

/** A text as an SQL string literal; a missing text is the empty string, not NULL. */
export function sqlString(text: string | null | undefined): string {
  return "'" + (text ?? '').replaceAll("'", "''") + "'";
}

/**
 * A number as an SQL literal that SQLite reads back as the very same double. JavaScript's own
 * conversion already is the shortest text that round-trips, and its forms ("1e+21", "5e-7",
 * "-12.5") are all valid SQLite literals. Negative zero comes out as "0". Infinity and NaN have no
 * literal, so they are refused rather than written as something SQLite would read differently.
 */
export function sqlNumber(value: number): string {
  if (!Number.isFinite(value)) {
    throw new RangeError(`no SQL literal for ${value}`);
  }
  return String(value);
}

// White space skipped before a number: every space separator plus the line and format breaks a
// pasted or typed cell can start with, and a stray byte order mark.
const LEADING_SPACE = /^[\p{Zs}\t\r\n\v\f\u2028\u2029\u0085\uFEFF]*/u;

// Sign, digits with an optional fraction (".5" and "5." both count), and an exponent only when it
// is complete. `[0-9]` on purpose: full-width digits are not digits here.
const NUMBER_PREFIX = /^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?/;

/**
 * The number a cell's text starts with, or null when it starts with none: "12abc" is 12,
 * "1,234" is 1 and "1e" is 1 (an incomplete exponent is not part of the number). Words such as
 * "Infinity" are not numbers. A number too large for a double gets no numeric value at all
 * (null): there is no SQL literal for infinity, and a clamped value would be a made-up one.
 */
export function numericPrefix(text: string | null | undefined): number | null {
  if (!text) return null;
  const match = NUMBER_PREFIX.exec(text.replace(LEADING_SPACE, ''));
  if (!match) return null;
  const value = Number(match[0]);
  return Number.isFinite(value) ? value : null;
}

const DATE_TIME = /^([0-9]{4})-([0-9]{2})-([0-9]{2})(?: ([0-9]{2}):([0-9]{2}):([0-9]{2}))?$/;

/**
 * A cell's date as Unix seconds (UTC), or null when the text is not a date. This must agree with
 * the date rule the backend applies on import, so that the same texts sort and filter alike
 * whichever side wrote them: after trimming Unicode white space the text is exactly "YYYY-MM-DD"
 * or "YYYY-MM-DD HH:MM:SS" in ASCII digits, the day exists in the proleptic Gregorian calendar and
 * the time is at most 23:59:59.
 */
export function dateValue(text: string | null | undefined): number | null {
  if (!text) return null;
  const match = DATE_TIME.exec(text.replace(/^[\p{White_Space}]+|[\p{White_Space}]+$/gu, ''));
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match
    .slice(1)
    .map((part) => Number(part ?? '0'));
  if (hour > 23 || minute > 59 || second > 59) return null;

  // setUTCFullYear, not Date.UTC: the latter reads years 0–99 as 1900–1999.
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  if (
    date.getUTCFullYear() !== year ||
    date.getUTCMonth() !== month - 1 ||
    date.getUTCDate() !== day
  ) {
    return null; // The day rolled over into the next month: it does not exist.
  }
  return date.getTime() / 1000 + hour * 3600 + minute * 60 + second;
}
