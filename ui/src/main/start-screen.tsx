import { Button, Card } from 'react-bootstrap';
import { RecentFileList } from './recent-file-list';
import { useRecentFiles } from './use-recent-files';

export interface StartScreenProps {
  onOpenFile: () => void;
  onNewSheet: () => void;
  /** Opens one file of the recently used ones. */
  onOpenPath: (path: string) => void;
}

/** What the window shows while no sheet is open. */
export function StartScreen({ onOpenFile, onNewSheet, onOpenPath }: StartScreenProps) {
  const [recent, recheck] = useRecentFiles();
  const openRecent = (path: string) =>
    void recheck(path).then((openable) => openable && onOpenPath(path));
  return (
    <div
      className={recent.length > 0 ? 'tv-start tv-start-with-recent' : 'tv-start'}
      data-testid="start-screen"
    >
      <div className="tv-start-scroll">
        <div className="tv-start-content">
          <header className="tv-start-header">
            <i className="bi bi-file-earmark-spreadsheet tv-start-logo" aria-hidden="true" />
            <h1 className="tv-start-title">Tabvista</h1>
            <p className="tv-start-tagline">
              CSVファイルを簡単に操作できる「現実的CSVエディタ」ツール
            </p>
          </header>
          <div className="tv-start-cards">
            <Card className="tv-start-card">
              <Card.Body>
                <i className="bi bi-folder2-open tv-start-card-icon" aria-hidden="true" />
                <Card.Title as="h2">ファイルを選択</Card.Title>
                <Card.Text>
                  ボタンをクリックして
                  <wbr />
                  CSVファイルを選択
                </Card.Text>
                <Button variant="success" onClick={onOpenFile} data-testid="open-file">
                  <i className="bi bi-folder2-open me-2" aria-hidden="true" />
                  ファイルを開く
                </Button>
              </Card.Body>
            </Card>
            <Card className="tv-start-card tv-start-card-drop">
              <Card.Body>
                <i className="bi bi-cloud-arrow-down tv-start-card-icon" aria-hidden="true" />
                <Card.Title as="h2">ドラッグ&ドロップ</Card.Title>
                <Card.Text>
                  CSVファイルを
                  <wbr />
                  ここに
                  <wbr />
                  ドラッグ&ドロップ
                </Card.Text>
              </Card.Body>
            </Card>
            <Card className="tv-start-card">
              <Card.Body>
                <i className="bi bi-file-earmark-plus tv-start-card-icon" aria-hidden="true" />
                <Card.Title as="h2">新規CSV作成</Card.Title>
                <Card.Text>
                  空の新しい
                  <wbr />
                  CSVシートを作成
                </Card.Text>
                <Button variant="success" onClick={onNewSheet} data-testid="new-sheet">
                  <i className="bi bi-plus-lg me-2" aria-hidden="true" />
                  新規作成
                </Button>
              </Card.Body>
            </Card>
          </div>
          <RecentFileList files={recent} onOpen={openRecent} />
        </div>
      </div>
    </div>
  );
}
