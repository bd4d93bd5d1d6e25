import type { RecentFile } from '../bridge';
import { fileSizeText, recentProblemText, usedAtText } from '../lib/recent-files';

export interface RecentFileListProps {
  files: RecentFile[];
  onOpen: (path: string) => void;
}

/**
 * The files Tabvista opened lately, newest first: a click or Enter opens one; a file that can no
 * longer be opened is listed greyed out with the reason.
 */
export function RecentFileList({ files, onOpen }: RecentFileListProps) {
  if (files.length === 0) return null;
  const now = Date.now() / 1000;
  return (
    <section className="tv-recent" aria-labelledby="tv-recent-title" data-testid="recent-files">
      <h2 className="tv-recent-title" id="tv-recent-title">
        <i className="bi bi-clock-history me-2" aria-hidden="true" />
        最近使ったファイル
      </h2>
      <ul className="tv-recent-list">
        {files.map((file) => {
          const shut = file.problem !== null;
          const details = [
            file.size !== null && !shut ? fileSizeText(file.size) : null,
            usedAtText(file.usedAt, now),
          ].filter((part) => part !== null);
          return (
            <li key={file.path}>
              <button
                type="button"
                className="tv-recent-item"
                disabled={shut}
                title={file.path}
                onClick={() => onOpen(file.path)}
                data-testid="recent-file"
                data-path={file.path}
                data-used-at={file.usedAt}
              >
                <i
                  className={`bi ${shut ? 'bi-file-earmark-x' : 'bi-file-earmark-spreadsheet'} tv-recent-icon`}
                  aria-hidden="true"
                />
                <span className="tv-recent-text">
                  <span className="tv-recent-name">{file.name}</span>
                  <span className="tv-recent-folder">{file.folder}</span>
                </span>
                <span className="tv-recent-details">
                  {shut && (
                    <span className="tv-recent-problem" data-testid="recent-problem">
                      {recentProblemText(file.problem!)}
                    </span>
                  )}
                  <span>{details.join('・')}</span>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
