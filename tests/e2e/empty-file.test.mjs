// An empty file opens as a sheet of one empty column that takes typing like any other.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './support/app.mjs';
import {
  apply,
  backendRows,
  cellText,
  columnHeaders,
  openOne,
  rowHeader,
  toolbar,
  typeIntoCell,
  waitForCell,
  waitForGrid,
} from './support/grid.mjs';

const dir = tempDir();

describe('an empty file', () => {
  let app;
  let table;
  before(async () => {
    const file = path.join(dir, 'empty.csv');
    fs.writeFileSync(file, '');
    ({ app, table } = await openOne(file));
  });
  after(async () => app?.close());

  it('gives one column whose blank row stores what is typed on 適用', async () => {
    // A page without rows shows one blank row to type into.
    const state = await waitForGrid(
      app,
      (s) => s.rows === 0 && s.version > 0,
      'the empty page loaded',
    );
    assert.equal(state.applyEnabled, false);
    assert.equal(await rowHeader(app, 0), '[new]');
    assert.deepEqual(await columnHeaders(app), ['A']);
    await typeIntoCell(app, 0, 0, '最初の値');
    await waitForGrid(app, (s) => s.rows === 1 && s.applyEnabled, 'a row from the blank one');
    await apply(app);
    assert.deepEqual((await backendRows(app, table, ['col_1'])).data, [['最初の値']]);
    await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.total === '全 1 件', 'one stored row');
    await waitForCell(app, 0, 0, '最初の値');
    assert.equal(await cellText(app, 0, 0), '最初の値');
    await waitForGrid(app, (s) => s.rows === 1, 'the stored row on screen');
    await app.screenshot('empty-file-typed');
  });
});
