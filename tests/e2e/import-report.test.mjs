// What an import lost, told on the real program: a file with quotes that never close gives its
// sheet and a warning toast naming the lines, and the tab's tooltip names the encoding chosen.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { By, tempDir } from './support/app.mjs';
import { openOne } from './support/grid.mjs';

const dir = tempDir();
// An English header, then Shift_JIS lines (日本 and 東京); line 3 opens a quote that never
// closes, so it gives no row and the lines after it are read again one by one.
const file = path.join(dir, 'unclosed.csv');
fs.writeFileSync(
  file,
  Buffer.concat([
    Buffer.from('id,city\r\n1,'),
    Buffer.from([0x93, 0xfa, 0x96, 0x7b]),
    Buffer.from('\r\n2,"never closed\r\n3,'),
    Buffer.from([0x93, 0x8c, 0x8b, 0x9e]),
    Buffer.from('\r\n4,end\r\n'),
  ]),
);

// The newest warning toast's title and message.
async function warningToast(app) {
  return app.waitFor(
    () =>
      app.driver.executeScript(`
        const toast = document.querySelector('[data-testid="warning-toast"]');
        if (!toast) return null;
        return {
          table: toast.dataset.table,
          title: toast.querySelector('.toast-header strong')?.textContent ?? '',
          message: toast.querySelector('.tv-toast-message')?.textContent ?? '',
        };`),
    'a warning toast',
    10_000,
  );
}

describe('a file with quotes that never close', () => {
  let app;
  let table;
  before(async () => {
    ({ app, table } = await openOne(file));
  });
  after(async () => app?.close());

  it('loads the other lines, in Shift_JIS after the English header', async () => {
    const answer = await app.invoke('invoke_select', {
      table,
      columns: ['col_1', 'col_2'],
      offset: 0,
      limit: 0,
      order: {},
      filters: [],
    });
    assert.deepEqual(answer.ok.data, [
      ['id', 'city'],
      ['1', '日本'],
      ['3', '東京'],
      ['4', 'end'],
    ]);
  });

  it('warns with the lines that gave no row', async () => {
    const toast = await warningToast(app);
    assert.equal(toast.table, table);
    assert.equal(toast.title, '読み込めなかった内容があります');
    assert.equal(toast.message, '1 行を読み込めませんでした（引用符が閉じていません: 3 行目）');
    await app.screenshot('import-warning-toast');
  });

  it("names the encoding in the tab's tooltip", async () => {
    const label = await app.driver.findElement(
      By.css(`[data-testid="sheet-tab"][data-table="${table}"] [data-testid="tab-label"]`),
    );
    await app.driver.actions().move({ origin: label }).perform();
    const line = await app.waitFor(async () => {
      const shown = await app.driver.findElements(By.css('.tooltip [data-testid="tab-encoding"]'));
      return shown.length ? shown[0].getText() : null;
    }, "the encoding in the tab's tooltip");
    assert.equal(line, '文字コード: Shift_JIS');
    const tooltip = await app.driver.findElement(By.css('.tooltip')).getText();
    assert.ok(tooltip.startsWith('unclosed.csv'), tooltip);
    await app.screenshot('import-encoding-tooltip');
  });
});
