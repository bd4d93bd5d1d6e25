import { useCallback, useEffect, useState } from 'react';
import { recentFiles, type RecentFile } from '../bridge';

/** How many recently used files the start screen lists. */
export const RECENT_FILE_COUNT = 8;

/**
 * The files Tabvista opened lately, read from the desktop's list each time the start screen
 * comes up (a file opened or removed meanwhile shows at once), and `recheck`, which reads the
 * list again and answers whether `path` can still be opened. Empty until read, and when the
 * shell cannot say.
 */
export function useRecentFiles(): [RecentFile[], (path: string) => Promise<boolean>] {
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
  // A path that is gone would be opened as a new blank file: a file deleted since the list was
  // shown is only shown disabled.
  const recheck = useCallback(async (path: string) => {
    try {
      const listed = await recentFiles(RECENT_FILE_COUNT);
      setFiles(listed);
      return listed.some((file) => file.path === path && file.problem === null);
    } catch (error) {
      console.error('最近使ったファイルの取得エラー:', error);
      return false;
    }
  }, []);
  return [files, recheck];
}
