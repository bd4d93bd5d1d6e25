import { useCallback, useMemo, useRef } from 'react';
import { Alert, Badge, Button, Dropdown, Nav, Spinner } from 'react-bootstrap';
import { useColorScheme } from '../common/use-color-scheme';
import { useKeyboardRules } from '../common/use-keyboard-rules';
import { useSystemTheme } from '../common/use-system-theme';
import { completionSchema } from '../lib/console-sheets';
import { groupDigits } from '../lib/paging';
import { canRun, resultCounts, type ConsoleResult } from '../lib/console-results';
import { ResultGrid } from './result-grid';
import { SheetList } from './sheet-list';
import { SqlEditor, type SqlEditorHandle } from './sql-editor';
import { useConsole } from './use-console';
import { useConsoleSheets } from './use-console-sheets';

/** The SQL console window: an editor, a run button that can stop, one tab per result. */
export function ConsolePage() {
  useSystemTheme();
  useKeyboardRules();
  const scheme = useColorScheme();
  const editor = useRef<SqlEditorHandle>(null);
  const console = useConsole(() => editor.current?.runs());
  const blank = console.query.trim() === '';
  const sheets = useConsoleSheets();
  const schema = useMemo(() => completionSchema(sheets), [sheets]);
  const insert = useCallback((text: string) => editor.current?.insert(text), []);

  return (
    <div className="tv-console" data-testid="console-page">
      <header className="tv-console-header">
        <div className="tv-console-heading">
          <i className="bi bi-database tv-console-icon" aria-hidden="true" />
          <div>
            <div className="tv-console-title">SQL Console</div>
            <div className="tv-console-subtitle">データ分析・クエリ実行環境</div>
          </div>
        </div>
        <div className="tv-console-actions">
          {console.elapsed > 0 && (
            <Badge bg="secondary" data-testid="console-elapsed">
              <i className="bi bi-clock me-1" aria-hidden="true" />
              {console.elapsed}ms
            </Badge>
          )}
          {console.results.length > 0 && (
            <Badge bg="success" data-testid="console-result-count">
              <i className="bi bi-check-circle me-1" aria-hidden="true" />
              {console.results.length}件の結果
            </Badge>
          )}
          <Dropdown align="end">
            <Dropdown.Toggle variant="outline-secondary" size="sm" data-testid="console-options">
              オプション
            </Dropdown.Toggle>
            <Dropdown.Menu>
              <Dropdown.Item onClick={console.copyQuery} data-testid="console-copy">
                <i className="bi bi-clipboard me-2" aria-hidden="true" />
                クエリをコピー
              </Dropdown.Item>
              <Dropdown.Item onClick={console.clearResults} data-testid="console-clear">
                <i className="bi bi-trash me-2" aria-hidden="true" />
                結果をクリア
              </Dropdown.Item>
            </Dropdown.Menu>
          </Dropdown>
          {console.running || console.reading ? (
            <Button variant="danger" size="sm" onClick={console.stop} data-testid="console-stop">
              <i className="bi bi-stop-fill me-1" aria-hidden="true" />
              中止
            </Button>
          ) : (
            <Button
              variant="success"
              size="sm"
              onClick={console.run}
              disabled={!canRun(console.query, console.running || console.reading)}
              data-testid="console-run"
            >
              <i className="bi bi-play-fill me-1" aria-hidden="true" />
              実行
            </Button>
          )}
        </div>
      </header>
      <Nav variant="pills" className="tv-console-tabs" data-testid="console-tabs">
        <Nav.Item>
          <Nav.Link
            active={console.selected === 'editor'}
            onClick={() => console.setSelected('editor')}
            data-testid="console-tab-editor"
          >
            <i className="bi bi-code-slash me-1" aria-hidden="true" />
            SQLエディタ
            {!blank && (
              <Badge bg="primary" className="ms-2">
                編集中
              </Badge>
            )}
          </Nav.Link>
        </Nav.Item>
        {console.results.map((result, index) => (
          <Nav.Item key={result.id}>
            <Nav.Link
              active={console.selected === index}
              onClick={() => console.setSelected(index)}
              data-testid="console-tab-result"
            >
              <i className="bi bi-table me-1" aria-hidden="true" />
              結果 #{index + 1}
              <Badge bg="secondary" className="ms-2">
                {groupDigits(resultCounts(result).rows)}行
              </Badge>
            </Nav.Link>
          </Nav.Item>
        ))}
      </Nav>
      {console.notice && (
        <Alert
          variant={console.notice.kind === 'stopped' ? 'secondary' : 'danger'}
          dismissible
          closeLabel="閉じる"
          onClose={console.dismissNotice}
          className="tv-console-notice"
          data-testid="console-notice"
        >
          {console.notice.kind === 'stopped' ? (
            '中止しました'
          ) : (
            <>
              <strong>クエリを実行できませんでした:</strong> {console.notice.message}
            </>
          )}
        </Alert>
      )}
      <main className="tv-console-content">
        <div className="tv-console-editor" hidden={console.selected !== 'editor'}>
          <SheetList sheets={sheets} onInsert={insert} />
          <div className="tv-console-editor-main">
            <SqlEditor
              ref={editor}
              value={console.query}
              onChange={console.setQuery}
              onRun={console.run}
              scheme={scheme}
              schema={schema}
              shown={console.selected === 'editor'}
            />
            {blank && (
              <div className="tv-console-hint" aria-hidden="true">
                <i className="bi bi-code-square" />
                <p>SQLクエリを入力してください</p>
                <p className="small">Ctrl+Enter で実行できます</p>
              </div>
            )}
          </div>
        </div>
        {typeof console.selected === 'number' && console.results[console.selected] && (
          <ResultTab
            key={console.results[console.selected].id}
            number={console.selected + 1}
            result={console.results[console.selected]}
          />
        )}
        {console.running && (
          <div className="tv-console-running" data-testid="console-running">
            <Spinner animation="border" role="status" />
          </div>
        )}
      </main>
    </div>
  );
}

function ResultTab({ number, result }: { number: number; result: ConsoleResult }) {
  const { rows, columns } = resultCounts(result);
  return (
    <section className="tv-console-result" data-testid="console-result">
      <div className="tv-console-result-header">
        <span>
          <i className="bi bi-check-circle text-success me-2" aria-hidden="true" />
          クエリ結果 #{number}
          {!result.done && (
            <span className="tv-console-reading ms-2" data-testid="console-result-reading">
              <Spinner animation="border" size="sm" className="me-1" aria-hidden="true" />
              読み込み中
            </span>
          )}
        </span>
        <span className="tv-console-result-badges">
          <Badge bg="primary" data-testid="console-result-rows">
            {groupDigits(rows)}行
          </Badge>
          <Badge bg="info" data-testid="console-result-columns">
            {columns}列
          </Badge>
        </span>
      </div>
      <ResultGrid result={result} />
    </section>
  );
}
