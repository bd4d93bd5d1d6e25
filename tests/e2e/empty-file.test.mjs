// An empty file opens as a sheet of one empty column that takes typing like any other.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { tempDir } from "./support/app.mjs";
import {
  apply,
  backendRows,
  cellText,
  columnHeaders,
  openOne,
  toolbar,
  typeIntoCell,
  waitForCell,
  waitForGrid,
} from "./support/grid.mjs";

const dir = tempDir();

describe("an empty file", () => {
  let app;
  let table;
  before(async () => {
    const file = path.join(dir, "empty.csv");
    fs.writeFileSync(file, "");
    ({ app, table } = await openOne(file));
  });
  after(async () => app?.close());

  it("gives one column whose blank row stores what is typed on 適用", async () => {
    const state = await waitForGrid(app, (s) => s.rows === 1, "the empty page's blank row");
    assert.equal(state.applyEnabled, false);
    assert.deepEqual((await columnHeaders(app)).length, 1);
    await typeIntoCell(app, 0, 0, "最初の値");
    await apply(app);
    assert.deepEqual((await backendRows(app, table, ["col_1"])).data, [["最初の値"]]);
    await toolbar(app, "reload");
    await waitForGrid(app, (s) => s.total === "全 1 件", "one stored row");
    await waitForCell(app, 0, 0, "最初の値");
    assert.equal(await cellText(app, 0, 0), "最初の値");
    await app.screenshot("empty-file-typed");
  });
});
