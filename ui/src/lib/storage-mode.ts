/** The two places the sheets' database can live, as the status bar and its dialog name them. */
export type StorageMode = 'memory' | 'file';

export interface StorageModeTexts {
  name: string;
  /** A bootstrap-icons class. */
  icon: string;
  speed: string;
  capacity: string;
  /** Where the mode is strong: its icon is green there and amber on the other property. */
  strong: 'speed' | 'capacity';
}

export const STORAGE_MODES: Record<StorageMode, StorageModeTexts> = {
  memory: {
    name: 'インメモリー',
    icon: 'bi-memory',
    speed: '高速（メモリアクセス）',
    capacity: '制限あり（メモリ容量まで）',
    strong: 'speed',
  },
  file: {
    name: 'ファイルベース',
    icon: 'bi-device-hdd',
    speed: 'やや遅い（ディスクアクセス）',
    capacity: '大容量（ストレージ容量まで）',
    strong: 'capacity',
  },
};

export const SQLITE_FILTERS = [{ name: 'SQLiteファイル', extensions: ['sqlite'] }];

export function modeOf(isInFileBase: boolean): StorageMode {
  return isInFileBase ? 'file' : 'memory';
}

export function otherMode(mode: StorageMode): StorageMode {
  return mode === 'memory' ? 'file' : 'memory';
}

/** The switch waits while any sheet still loads: the database must not move under an import. */
export function canSwitchMode(sheets: readonly { status: string }[], switching: boolean): boolean {
  return !switching && sheets.every((sheet) => sheet.status !== 'loading');
}
