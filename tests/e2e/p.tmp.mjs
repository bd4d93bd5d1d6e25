import { launch, writeCsv, tempDir } from "./support/app.mjs";
for (let run = 0; run < 4; run++) {
const file = writeCsv(tempDir(), "r.csv", ["a,1", "b,2"]);
const app = await launch([file]);
try {
  const [tab] = await app.waitForTabs((t) => t.length === 1 && t[0].status === "loaded", "loaded");
  const t = tab.table;
  await new Promise((r) => setTimeout(r, 500));
  const stmts = [`INSERT INTO "${t}" (ordinal) VALUES (2.5);`, `UPDATE "${t}" SET "col_1" = 'c', "col_2" = '', "col_1_real" = NULL, "col_2_real" = NULL, "col_1_date" = NULL, "col_2_date" = NULL WHERE ordinal = 2.5 AND deleted_at IS NULL;`];
  const time = async (label, p) => { const s = Date.now(); const r = await p; console.log(run, label, Date.now() - s, JSON.stringify(r).slice(0, 100)); };
  await time("alter", app.invoke("invoke_query_console", { query: `ALTER TABLE "${t}" RENAME COLUMN col_2 TO elsewhere` }));
  await time("update1", app.invoke("invoke_update", { table: t, list: stmts }));
  await time("alter back", app.invoke("invoke_query_console", { query: `ALTER TABLE "${t}" RENAME COLUMN elsewhere TO col_2` }));
  await time("update2", app.invoke("invoke_update", { table: t, list: stmts }));
} finally { await app.close(); }
}
