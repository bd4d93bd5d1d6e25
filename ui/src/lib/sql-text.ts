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

/**
 * A numeric companion's value as an SQL literal that SQLite reads back as the very double the
 * import stores for the same text. Finite values are written as `sqlNumber` writes them (negative
 * zero as "0": SQLite keeps a REAL column's whole numbers as integers, so the import's -0 is
 * stored as 0 too). A number too large for a double is infinite by the import's rule; SQLite has
 * no word for infinity but reads an exponent past the double range as one.
 */
export function sqlReal(value: number): string {
  if (value === Infinity) return '1e999';
  if (value === -Infinity) return '-1e999';
  return sqlNumber(value);
}

// The import's shape of a number: the whole text, nothing trimmed, an optional minus, ASCII
// digits and an optional fraction with digits on both sides of the point.
const NUMBER_SHAPE = /^-?[0-9]+(?:\.[0-9]+)?$/;

/**
 * A cell's numeric companion, or null when the text is no number. This must be the import's rule
 * (tests/fixtures/companion-numbers.json holds the cases both sides read), so that a text sorts
 * and filters alike whoever wrote it: "12" and "-1.50" are numbers, "12abc", " 12", "1e3", "+5",
 * ".5" and "1,000" are not. The value is the nearest double, as `Number` reads it; a number too
 * large for a double is infinite and one too small is zero, keeping its sign.
 */
export function numericValue(text: string | null | undefined): number | null {
  if (!isNumericText(text)) return null;
  return Number(text);
}

/** Whether a cell's text is a number by the import's rule (`numericValue` is not null). */
export function isNumericText(text: string | null | undefined): text is string {
  return !!text && NUMBER_SHAPE.test(text);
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
