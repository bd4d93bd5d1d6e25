// Typing Japanese into the grid through a real input method: the first key of the word is
// composed like the rest, and the converted word is what the cell and then the table hold.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { launch, tempDir, writeCsv } from "./support/app.mjs";
import { clickCell, toolbar, waitForCell, waitForGrid } from "./support/grid.mjs";
import { inputMethodEnv, startInputMethod } from "./support/input-method.mjs";

describe("typing through a Japanese input method", () => {
  let app;
  let table;
  let ime;
  before(async () => {
    ime = await startInputMethod();
    const file = writeCsv(tempDir(), "ime.csv", ["a,b", "c,d"]);
    app = await launch([file], inputMethodEnv);
    ({ table } = (await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === "loaded",
      "one loaded sheet",
    ))[0]);
    await waitForGrid(app, (s) => s.rows === 2, "two rows");
  });
  after(async () => {
    await app?.close();
    ime?.stop();
  });

  it("composes from the first key into the selected cell", async () => {
    await clickCell(app, 0, 1);
    ime.type("nihon");
    ime.keys("space"); // convert にほん
    ime.keys("Return"); // accept 日本
    ime.keys("Return"); // commit the cell
    await waitForCell(app, 0, 1, "日本");
    await waitForGrid(app, (s) => s.applyEnabled, "edit waiting");
    await toolbar(app, "apply");
    await waitForGrid(app, (s) => !s.applyEnabled, "applied");
    const answer = await app.invoke("invoke_query_console", {
      query: `SELECT col_1 FROM "${table}" ORDER BY id`,
    });
    assert.deepEqual(answer.ok, [["a"], ["日本"]]);
  });
});
