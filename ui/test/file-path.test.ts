import { describe, expect, it } from 'vitest';
import { baseName } from '../src/lib/file-path';

describe('baseName', () => {
  it.each([
    ['/home/user/data/sales.csv', 'sales.csv'],
    ['C:\\Users\\user\\Documents\\売上.csv', '売上.csv'],
    ['\\\\server\\share\\dir/mixed\\name.csv', 'name.csv'],
    ['plain.csv', 'plain.csv'],
    ['/home/user/no-extension', 'no-extension'],
  ])('%s → %s', (path, name) => {
    expect(baseName(path)).toBe(name);
  });
});
