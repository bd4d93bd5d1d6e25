const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';

/**
 * The letter name of a column from its 0-based position, spreadsheet style: A … Z, AA … AZ, BA …
 * ZZ, AAA … Each step takes one off the quotient because the names have no zero digit: after Z
 * comes AA, not BA. A negative position has no name and gives "".
 */
export function columnLetter(position: number): string {
  let text = '';
  let n = Math.trunc(position);
  while (n >= 0) {
    text = ALPHABET[n % 26] + text;
    n = Math.floor(n / 26) - 1;
  }
  return text;
}
