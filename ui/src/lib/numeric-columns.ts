import { isNumericText } from './sql-text';

/**
 * Where a cell's text lines up in the grid: a number by the import's rule at the right, where
 * the digits of a column of numbers line up, anything else at the left.
 */
export function cellAlign(text: string | null | undefined): 'right' | 'left' {
  return isNumericText(text) ? 'right' : 'left';
}

/**
 * Which columns hold mostly numbers, by each row's cells in the order of `columns` (a row's
 * missing cells count as empty): more than half of a column's non-empty cells are numbers by the
 * import's rule. A column with no non-empty cell holds no numbers.
 */
export function mostlyNumericColumns(
  rows: Iterable<readonly (string | null)[]>,
  columns: number,
): boolean[] {
  const filled = new Array<number>(columns).fill(0);
  const numbers = new Array<number>(columns).fill(0);
  for (const cells of rows) {
    for (let column = 0; column < columns; column++) {
      const text = cells[column];
      if (text === null || text === undefined || text === '') continue;
      filled[column]++;
      if (isNumericText(text)) numbers[column]++;
    }
  }
  return filled.map((count, column) => numbers[column] * 2 > count);
}
