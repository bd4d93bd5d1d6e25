import { useEffect, useState } from 'react';
import { recentFiles, type RecentFile } from '../bridge';

/** How many recently used files the start screen lists. */
export const RECENT_FILE_COUNT = 8;

/**
 * The files Tabvista opened lately, read from the desktop's list each time the start screen
 * comes up (a file opened or removed meanwhile shows at once). Empty until read, and when the
 * shell cannot say.
 */
export function useRecentFiles(): RecentFile[] {
  const [files, setFiles] = useState<RecentFile[]>([]);
  useEffect(() => {
    let current = true;
    recentFiles(RECENT_FILE_COUNT).then(
      (listed) => current && setFiles(listed),
      (error) => console.error('最近使ったファイルの取得エラー:', error),
    );
    return () => {
      current = false;
    };
  }, []);
  return files;
}
