/**
 * Ordinals for `count` rows inserted between two neighbouring rows, evenly spaced strictly between
 * them so that rows inserted later between any two still find room. Both bounds count by their
 * size alone, so the ordinals are positive whatever sign the caller's ordinals carry.
 */
export function ordinalsBetween(upper: number, lower: number, count: number): number[] {
  const a = Math.abs(upper);
  const b = Math.abs(lower);
  const step = (b - a) / (count + 1);
  const ordinals: number[] = [];
  for (let j = 1; j <= count; j++) {
    ordinals.push(a + step * j);
  }
  return ordinals;
}

/**
 * Ordinals for `count` rows the program appends after a page's last row (`null` for an empty
 * page), such as a paste running past the end. They stay below the next whole number, where the
 * following page's rows usually sit, so appended rows never jump over rows of the next page; and
 * they are positive even on an empty page.
 */
export function ordinalsAfter(last: number | null, count: number): number[] {
  const upper = Math.abs(last ?? 0);
  return ordinalsBetween(upper, Math.floor(upper) + 1, count);
}
