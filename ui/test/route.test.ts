import { describe, expect, it } from 'vitest';
import { screenFor } from '../src/lib/route';

describe('screenFor', () => {
  it.each([
    ['/', 'main'],
    ['/index.html', 'main'],
    ['/editor/sql', 'console'],
    ['/editor/sql/', 'console'],
    ['/editor', 'main'],
  ])('%s → %s', (path, screen) => {
    expect(screenFor(path)).toBe(screen);
  });
});
