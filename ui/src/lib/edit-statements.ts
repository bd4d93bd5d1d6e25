import {
  dateValue,
  numericValue,
  quoteIdentifier,
  sqlNumber,
  sqlReal,
  sqlString,
} from './sql-text';

/** One grid row: the table columns of the shown cells in display order and their texts. */
export interface RowValues {
  columns: readonly string[];
  values: readonly (string | null | undefined)[];
}

// Row ids and timestamps are whole numbers; anything else is a caller's bug, and writing it into
// a WHERE clause could hit the wrong row.
function sqlInteger(value: number): string {
  if (!Number.isSafeInteger(value)) {
    throw new RangeError(`not a whole number: ${value}`);
  }
  return String(value);
}

function numberLiteral(text: string | null | undefined): string {
  const value = numericValue(text);
  return value === null ? 'NULL' : sqlReal(value);
}

function dateLiteral(text: string | null | undefined): string {
  const value = dateValue(text);
  return value === null ? 'NULL' : String(value);
}

// Every text column is written together with its number and date companions, so that sorting and
// filtering by number or date see the edited text and not the one it replaced. Pairs come as all
// texts, then all numbers, then all dates: the order the import writes them in.
function columnValues(row: RowValues): [column: string, value: string][] {
  const texts = row.columns.map((_, i) => row.values[i]);
  return [
    ...row.columns.map((c, i): [string, string] => [quoteIdentifier(c), sqlString(texts[i])]),
    ...row.columns.map((c, i): [string, string] => [
      quoteIdentifier(c + '_real'),
      numberLiteral(texts[i]),
    ]),
    ...row.columns.map((c, i): [string, string] => [
      quoteIdentifier(c + '_date'),
      dateLiteral(texts[i]),
    ]),
  ];
}

function setList(row: RowValues): string {
  if (row.columns.length === 0) {
    throw new RangeError('an update needs at least one column');
  }
  return columnValues(row)
    .map(([column, value]) => column + ' = ' + value)
    .join(', ');
}

// Rows are found by the ordinal's size (callers may hand it over with either sign) and only among
// live rows: a deleted row can share its ordinal with the row that took its place.
function ordinalCondition(ordinal: number): string {
  return `ordinal = ${sqlNumber(Math.abs(ordinal))} AND deleted_at IS NULL`;
}

/** An UPDATE writing a row's texts and their companions, for the row with that id. */
export function updateById(table: string, row: RowValues, id: number): string {
  return `UPDATE ${quoteIdentifier(table)} SET ${setList(row)} WHERE id = ${sqlInteger(id)};`;
}

/** An UPDATE writing a row's texts and their companions, for the live row at that ordinal. */
export function updateByOrdinal(table: string, row: RowValues, ordinal: number): string {
  return `UPDATE ${quoteIdentifier(table)} SET ${setList(row)} WHERE ${ordinalCondition(ordinal)};`;
}

/** An INSERT of a new row at `ordinal` with its texts and their companions. */
export function insertWithValues(table: string, row: RowValues, ordinal: number): string {
  const pairs = columnValues(row);
  const columns = ['ordinal', ...pairs.map(([column]) => column)].join(', ');
  const values = [sqlNumber(ordinal), ...pairs.map(([, value]) => value)].join(', ');
  return `INSERT INTO ${quoteIdentifier(table)} (${columns}) VALUES (${values});`;
}

/** An INSERT of a new, empty row at `ordinal`. */
export function insertEmpty(table: string, ordinal: number): string {
  return `INSERT INTO ${quoteIdentifier(table)} (ordinal) VALUES (${sqlNumber(ordinal)});`;
}

/** A soft delete of the row with that id: the row stays in the table, stamped with the time. */
export function deleteById(table: string, id: number, nowSeconds: number): string {
  return (
    `UPDATE ${quoteIdentifier(table)} SET deleted_at = ${sqlInteger(nowSeconds)} ` +
    `WHERE id = ${sqlInteger(id)};`
  );
}

/** A soft delete of the live row at that ordinal. */
export function deleteByOrdinal(table: string, ordinal: number, nowSeconds: number): string {
  return (
    `UPDATE ${quoteIdentifier(table)} SET deleted_at = ${sqlInteger(nowSeconds)} ` +
    `WHERE ${ordinalCondition(ordinal)};`
  );
}

/** Whole seconds since the Unix epoch, the unit `deleted_at` is stored in. */
export function unixSeconds(date: Date = new Date()): number {
  return Math.floor(date.getTime() / 1000);
}
