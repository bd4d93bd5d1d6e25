// The sheet grid on the real program: paging through a sheet, editing cells and applying the
// edits, inserting and deleting rows with undo and redo, pasting from the desktop clipboard,
// the unapplied-edits question of quick save, and a large page.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { By, launch, tempDir, writeCsv } from "./support/app.mjs";
import {
  Key,
  waitForCell,
  chooseMenu,
  choosePageSize,
  clickCell,
  columnHeaders,
  menuEntries,
  rightClickCell,
  toolbar,
  typeIntoCell,
  typeKeys,
  waitForGrid,
} from "./support/grid.mjs";

const dir = tempDir();
const numbered = (count, make) => Array.from({ length: count }, (_, i) => make(i + 1));

async function openOne(file) {
  const app = await launch([file]);
  const [tab] = await app.waitForTabs(
    (tabs) => tabs.length === 1 && tabs[0].status === "loaded",
    "one loaded sheet",
  );
  return { app, table: tab.table };
}

async function backendRows(app, table, columns) {
  const answer = await app.invoke("invoke_select", {
    table, columns, offset: 0, limit: 0, order: {}, filters: [],
  });
  assert.ok(answer.ok, answer.err);
  return answer.ok;
}

async function console(app, sql) {
  const answer = await app.invoke("invoke_query_console", { query: sql });
  assert.ok(answer.ok, answer.err);
  return answer.ok;
}

async function apply(app) {
  const before = await waitForGrid(app, (s) => s.applyEnabled, "apply enabled");
  await toolbar(app, "apply");
  return waitForGrid(app, (s) => !s.applyEnabled && s.version !== before.version, "applied");
}

describe("paging through 2,500 rows", () => {
  let app;
  before(async () => {
    const file = writeCsv(dir, "paging.csv", numbered(2500, (n) => `r${n},${n},x`));
    ({ app } = await openOne(file));
  });
  after(async () => app?.close());

  it("shows the first page with the range, the total and lettered headers", async () => {
    const state = await waitForGrid(app, (s) => s.rows === 1000, "first page");
    assert.equal(state.range, "1-1,000件");
    assert.equal(state.total, "全 2,500 件");
    assert.equal(state.pageSize, "1,000 件");
    assert.equal(state.previousEnabled, false);
    assert.deepEqual(await columnHeaders(app), ["A", "B", "C"]);
    await waitForCell(app, 0, 0, "r1");
  });

  it("pages forward to the overlapping last page and back", async () => {
    await toolbar(app, "page-next");
    let state = await waitForGrid(app, (s) => s.range === "1,001-2,000件", "second page");
    await waitForCell(app, 0, 0, "r1001");
    await toolbar(app, "page-next");
    state = await waitForGrid(app, (s) => s.range === "1,501-2,500件", "last page");
    assert.equal(state.nextEnabled, false);
    await waitForCell(app, 0, 0, "r1501");
    await toolbar(app, "page-previous");
    await waitForGrid(app, (s) => s.range === "501-1,500件", "previous from the last page");
    await toolbar(app, "page-last");
    await waitForGrid(app, (s) => s.range === "1,501-2,500件", "last page again");
    await toolbar(app, "page-first");
    await waitForGrid(app, (s) => s.range === "1-1,000件", "first page again");
  });

  it("shows every row with 全て, where the paging buttons move nothing", async () => {
    await choosePageSize(app, 0);
    const state = await waitForGrid(app, (s) => s.rows === 2500, "all rows");
    assert.equal(state.pageSize, "全て");
    assert.equal(state.range, "1-2,500件");
    assert.equal(state.previousEnabled, false);
    assert.equal(state.nextEnabled, false);
  });
});

describe("editing cells", () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, "people.csv", ["Smith,10,2024-01-05", "Jones,20,x", "Brown,30,y"]);
    ({ app, table } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 3, "three rows");
  });
  after(async () => app?.close());

  it("keeps typed values until applied, then stores them with their number and date", async () => {
    await typeIntoCell(app, 0, 0, "O'Brien");
    await typeIntoCell(app, 1, 1, "12abc");
    await typeIntoCell(app, 2, 1, "2024-02-29 10:00:00");
    const state = await waitForGrid(app, (s) => s.applyEnabled, "edits waiting");
    assert.equal(state.applyWarning, true);
    await waitForCell(app, 0, 0, "O'Brien");
    // Nothing reached the table yet.
    assert.deepEqual(await console(app, `SELECT col_1 FROM "${table}" ORDER BY id`), [
      ["Smith"], ["Jones"], ["Brown"],
    ]);

    await apply(app);
    assert.deepEqual(
      await console(app, `SELECT col_1, col_2, col_2_real, col_3, col_3_date FROM "${table}" ORDER BY id`),
      [
        ["O'Brien", "10", "10", "2024-01-05", "1704412800"],
        ["Jones", "12abc", "12", "2024-02-29 10:00:00", "1709200800"],
        ["Brown", "30", "30", "y", ""],
      ],
    );
    // The reload shows what the table holds.
    await toolbar(app, "reload");
    await waitForGrid(app, (s) => s.rows === 3, "reloaded");
    await waitForCell(app, 0, 0, "O'Brien");
    await waitForCell(app, 1, 1, "12abc");
  });

  it("starts editing with Japanese typed into a selected cell", async () => {
    await clickCell(app, 0, 2);
    await typeKeys(app, "山田太郎");
    await app.waitFor(
      async () => (await app.driver.findElements(By.css('[data-testid="cell-editor"]'))).length > 0,
      "cell editor open",
    );
    await typeKeys(app, Key.ENTER);
    await waitForGrid(app, (s) => s.applyEnabled, "edit waiting");
    await waitForCell(app, 0, 2, "山田太郎");
  });

  it("drops edits that were not applied when the page is loaded again", async () => {
    await toolbar(app, "reload");
    await waitForGrid(app, (s) => !s.applyEnabled, "buffer emptied");
    await waitForCell(app, 0, 2, "Brown");
  });

  it("asks before a quick save while edits are not applied", async () => {
    await typeIntoCell(app, 1, 2, "99");
    await waitForGrid(app, (s) => s.applyEnabled, "edit waiting");
    await app.driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    const title = await app.waitFor(
      async () => {
        const found = await app.driver.findElements(By.css(".modal-title"));
        return found.length > 0 ? found[0].getText() : null;
      },
      "unapplied-edits question",
    );
    assert.equal(title, "未反映の編集があります");
    const buttons = await app.driver.findElements(By.css(".modal-footer button"));
    assert.deepEqual(await Promise.all(buttons.map((b) => b.getText())), ["キャンセル", "このまま続ける"]);
    await buttons[0].click();
    await app.waitFor(
      async () => (await app.driver.findElements(By.css(".modal-title"))).length === 0,
      "question closed",
    );
    // Cancelling keeps the edit waiting.
    assert.equal((await waitForGrid(app, () => true, "grid")).applyEnabled, true);
  });
});
