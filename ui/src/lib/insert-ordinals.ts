/**
 * Ordinals for `count` rows going between two neighbouring rows of the sheet: evenly spaced
 * strictly between `low` and `high`, so that rows inserted later between any two still find room.
 * `high` null means no row follows (the end of the sheet): the bound is then `low` + 1.
 *
 * Ordinals are doubles, so the room between two rows is not endless: inserting again and again
 * at one place halves it each time (about forty times between two whole ordinals near 1,000).
 * When the step between the new rows would come within a few units of the last place of the
 * ordinals, the rows would share an ordinal or tie with a neighbour and swap places once stored;
 * the answer is then null and nothing may be inserted there. The margin also covers a text
 * literal read back by the database one unit off.
 */
export function ordinalsWithin(low: number, high: number | null, count: number): number[] | null {
  const upper = high ?? low + 1;
  if (count <= 0) return [];
  if (!Number.isFinite(low) || !Number.isFinite(upper) || !(low < upper)) return null;
  const step = (upper - low) / (count + 1);
  const unit = Number.EPSILON * Math.max(Math.abs(low), Math.abs(upper));
  if (!(step > MARGIN_UNITS * unit) || step < Number.MIN_VALUE) return null;
  const ordinals: number[] = [];
  let previous = low;
  for (let j = 1; j <= count; j++) {
    const ordinal = low + step * j;
    if (!(ordinal > previous)) return null;
    ordinals.push(ordinal);
    previous = ordinal;
  }
  return previous < upper ? ordinals : null;
}

/** Units in the last place that must separate two neighbouring ordinals. */
const MARGIN_UNITS = 4;
