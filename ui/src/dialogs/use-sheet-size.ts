import { useState } from 'react';
import { COLUMN_RANGE, RECORD_RANGE, canCreateSheet, parseLeadingInteger } from '../lib/new-sheet';

const initialColumns = String(COLUMN_RANGE.initial);
const initialRecords = String(RECORD_RANGE.initial);

/** The blank sheet's size as typed in its two fields, read by their leading digits. */
export function useSheetSize() {
  const [columnsText, setColumnsText] = useState(initialColumns);
  const [recordsText, setRecordsText] = useState(initialRecords);

  const columns = parseLeadingInteger(columnsText);
  const records = parseLeadingInteger(recordsText);
  return {
    columnsText,
    setColumnsText,
    recordsText,
    setRecordsText,
    columns,
    records,
    columnsValid: columns >= COLUMN_RANGE.min && columns <= COLUMN_RANGE.max,
    recordsValid: records >= RECORD_RANGE.min && records <= RECORD_RANGE.max,
    enabled: canCreateSheet(columns, records),
    /** Both fields back at their defaults. */
    reset: () => {
      setColumnsText(initialColumns);
      setRecordsText(initialRecords);
    },
  };
}

export type SheetSize = ReturnType<typeof useSheetSize>;
