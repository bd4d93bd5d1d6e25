import type { SharedSheet } from '../bridge';
import { fileParts } from '../lib/console-sheets';
import { sqlName } from '../lib/sql-name';
import { tabLabel } from '../lib/tab-label';

export interface SheetListProps {
  sheets: readonly SharedSheet[];
  /** Writes a name into the editor at its cursor. */
  onInsert: (text: string) => void;
}

/**
 * The open sheets beside the editor: each one's tab name, file (its folder on hover), table and
 * columns with the names the user gave them. A click on a table or column writes its name, quoted
 * where SQL needs it, at the editor's cursor.
 */
export function SheetList({ sheets, onInsert }: SheetListProps) {
  return (
    <aside className="tv-console-sheets" data-testid="console-sheets" aria-label="シート一覧">
      <div className="tv-console-sheets-title">
        <i className="bi bi-table me-1" aria-hidden="true" />
        シート
      </div>
      {sheets.length === 0 ? (
        <p className="tv-console-sheets-empty">開いているシートはありません</p>
      ) : (
        <ul className="tv-console-sheet-list">
          {sheets.map((sheet) => (
            <SheetItem key={sheet.table} sheet={sheet} onInsert={onInsert} />
          ))}
        </ul>
      )}
    </aside>
  );
}

function SheetItem({ sheet, onInsert }: { sheet: SharedSheet; onInsert: (text: string) => void }) {
  const file = fileParts(sheet.file);
  return (
    <li className="tv-console-sheet" data-testid="console-sheet" data-table={sheet.table}>
      <div className="tv-console-sheet-label" title={sheet.label} data-testid="console-sheet-label">
        {tabLabel(sheet.label)}
      </div>
      {file.name !== '' && (
        <div
          className="tv-console-sheet-file"
          title={file.folder}
          data-testid="console-sheet-file"
          data-folder={file.folder}
        >
          <i className="bi bi-file-earmark-text me-1" aria-hidden="true" />
          {file.name}
        </div>
      )}
      <button
        type="button"
        className="tv-console-name tv-console-table"
        title="クリックでカーソル位置に挿入"
        onClick={() => onInsert(sqlName(sheet.table))}
        data-testid="console-sheet-table"
      >
        <i className="bi bi-table me-1" aria-hidden="true" />
        {sheet.table}
      </button>
      <ul className="tv-console-columns">
        {sheet.columns.map((column) => (
          <li key={column.column}>
            <button
              type="button"
              className="tv-console-name"
              title="クリックでカーソル位置に挿入"
              onClick={() => onInsert(sqlName(column.column))}
              data-testid="console-sheet-column"
              data-column={column.column}
            >
              {column.column}
              {column.name !== null && (
                <span className="tv-console-column-name" data-testid="console-sheet-column-name">
                  {column.name}
                </span>
              )}
            </button>
          </li>
        ))}
      </ul>
    </li>
  );
}
