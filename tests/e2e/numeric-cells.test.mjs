// Numbers read as numbers on the real window: a cell whose text is a number by the import's rule
// is drawn at the right of its cell, other text at the left, a column holding mostly numbers
// says so with "123" in its header, and the cell input still shows the text as typed. What the
// canvas drew is read from its pixels, in the light and the dark theme.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, writeCsv } from './support/app.mjs';
import { Key, clickCell, openOne, typeKeys, waitForCell, waitForGrid } from './support/grid.mjs';

const dir = tempDir();

// Where a rectangle of the grid's canvas holds ink: the first and last pixel column (CSS pixels
// from the rectangle's left) whose colour stands apart from the rectangle's own background (its
// most common colour); null when nothing is drawn there. The headers are drawn on the canvas laid
// over the cells' one.
const INK = `
  const [x, y, width, height, header] = arguments;
  const cells = document.querySelector('[data-testid="data-grid-canvas"]');
  const canvas = header ? cells.nextElementSibling : cells;
  const box = canvas.getBoundingClientRect();
  const scale = canvas.width / box.width;
  const left = Math.round((x - box.left) * scale);
  const top = Math.round((y - box.top) * scale);
  const w = Math.round(width * scale);
  const h = Math.round(height * scale);
  const { data } = canvas.getContext('2d').getImageData(left, top, w, h);
  const counts = new Map();
  for (let i = 0; i < data.length; i += 4) {
    const key = data[i] + ',' + data[i + 1] + ',' + data[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const background = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
  let first = null;
  let last = null;
  for (let column = 0; column < w; column++) {
    for (let row = 0; row < h; row++) {
      const i = (row * w + column) * 4;
      const distance = Math.abs(data[i] - background[0]) + Math.abs(data[i + 1] - background[1]) +
        Math.abs(data[i + 2] - background[2]);
      if (distance > 150) {
        if (first === null) first = column;
        last = column;
        break;
      }
    }
  }
  return first === null ? null : { first: first / scale, last: last / scale };`;

describe('numbers in the grid', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(
      writeCsv(dir, 'numbers.csv', [
        '品目の名前と産地,数量の合計（個）,メモ欄のテキスト',
        'りんご,1234.25,甘い',
        'みかん,-1.50,12abc',
        'ぶどう,3000,x',
      ]),
    ));
    await waitForGrid(app, (s) => s.rows === 4 && !s.busy, 'four rows');
    await waitForCell(app, 1, 3, '3000');
  });
  after(async () => app?.close());

  const bounds = (column, row) =>
    app.driver.executeScript(
      'return window.__tabvistaGrid.bounds(arguments[0], arguments[1])',
      column,
      row,
    );
  // The ink of a cell, inset by a pixel from its grid lines, with its room on either side.
  const cellInk = async (column, row) => {
    const box = await bounds(column, row);
    const ink = await app.driver.executeScript(
      INK,
      box.x + 1,
      box.y + 1,
      box.width - 2,
      box.height - 2,
    );
    assert.ok(ink, `cell ${column},${row} shows nothing`);
    return { left: ink.first, right: box.width - 2 - ink.last };
  };
  // Whether the header draws anything in the room just left of its buttons, where the mark goes
  // (the profile's bars, the sort arrows and the funnel take the header's last 59 pixels).
  const headerMark = async (column) => {
    const box = await bounds(column, -1);
    const right = box.x + box.width - 59;
    return (
      (await app.driver.executeScript(INK, right - 18, box.y + 2, 18, box.height - 4, true)) !==
      null
    );
  };

  const checkDrawing = async () => {
    for (const [column, row, text] of [
      [1, 1, '1234.25'],
      [1, 2, '-1.50'],
      [1, 3, '3000'],
    ]) {
      const { left, right } = await cellInk(column, row);
      assert.ok(right <= 12 && left > right, `${text} at the right: ${left} | ${right}`);
    }
    for (const [column, row, text] of [
      [1, 0, '数量の合計（個）'],
      [2, 2, '12abc'],
      [0, 3, 'ぶどう'],
    ]) {
      const { left, right } = await cellInk(column, row);
      assert.ok(left <= 12 && right > left, `${text} at the left: ${left} | ${right}`);
    }
    assert.deepEqual(
      [await headerMark(0), await headerMark(1), await headerMark(2)],
      [false, true, false],
      'only the column of numbers is marked',
    );
  };

  it('draws numbers at the right, text at the left, and marks the column of numbers', async () => {
    for (const column of [0, 1, 2]) {
      const box = await bounds(column, -1);
      // The mark needs room beside the column's letter: the measured widths give it.
      assert.ok(box.width >= 90, `column ${column} is ${box.width} pixels wide`);
    }
    await app.screenshot('numeric-cells');
    await checkDrawing();
  });

  it('draws them so in the dark theme too', async () => {
    await app.shell('test_prefer_dark', { dark: true });
    try {
      await app.waitFor(
        async () =>
          (await app.driver.executeScript('return document.documentElement.dataset.bsTheme')) ===
          'dark',
        'dark theme',
      );
      // The canvas repaints in the new colours a frame after the page's theme changes.
      await app
        .waitFor(async () => {
          try {
            await checkDrawing();
            return true;
          } catch {
            return false;
          }
        }, 'the dark grid drawn')
        .catch(checkDrawing);
      await app.screenshot('numeric-cells-dark');
    } finally {
      await app.shell('test_prefer_dark', { dark: false });
    }
  });

  it("edits a number's text as typed, at the left", async () => {
    await clickCell(app, 1, 2);
    await typeKeys(app, Key.ENTER);
    const input = await app.waitFor(async () => {
      const [found] = await app.driver.findElements({
        css: '[data-testid="cell-input"][data-editing="true"]',
      });
      return found ?? null;
    }, 'the cell input');
    assert.equal(await input.getAttribute('value'), '-1.50');
    assert.match(await input.getCssValue('text-align'), /^(left|start)$/);
    await typeKeys(app, Key.ESCAPE);
  });
});
