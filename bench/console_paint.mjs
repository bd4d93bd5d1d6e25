// The SQL console on the real window, under Xvfb: `SELECT` of every data column of a sheet of
// 100,000 rows × 10 columns, from the press on "実行" to its result tab painted, the bytes of the
// answer that crossed the bridge, and the peak memory (VmHWM) of the program and of its web
// processes afterwards. The peer is the sqlite3 CLI printing the same rows from a copy of the
// same table.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- node bench/console_paint.mjs [rows]
import { execFileSync } from "node:child_process";
import { processMemory } from "./process-memory.mjs";
import path from "node:path";
import { By, launch, repoRoot, tempDir } from "../tests/e2e/support/app.mjs";

const rows = Number(process.argv[2] ?? 100_000);
const dir = tempDir();
const file = path.join(dir, "console.csv");
execFileSync("python3", [path.join(repoRoot, "bench", "make_csv.py"), file, String(rows)]);

// Peak resident memory in MB of every process whose command line matches `pattern`.
const peaks = (pattern) => processMemory(pattern).map((memory) => memory.peak);

const app = await launch([file]);
try {
  const [tab] = await app.waitForTabs((tabs) => tabs.length === 1 && tabs[0].status === "loaded", "loaded");
  const columns = Array.from({ length: 10 }, (_, i) => `col_${i + 1}`).join(", ");
  const query = `SELECT ${columns} FROM "${tab.table}"`;
  const answer = await app.invoke("invoke_query_console", { query, header: true, limit: 100_001 });
  const bytes = JSON.stringify(answer.ok).length;

  const main = await app.driver.getWindowHandle();
  await app.driver.findElement(By.css('[data-testid="open-console"]')).click();
  const handles = await app.waitFor(async () => {
    const all = await app.driver.getAllWindowHandles();
    return all.length === 2 ? all : null;
  }, "console window");
  await app.driver.switchTo().window(handles.find((handle) => handle !== main));
  const editor = await app.waitFor(
    async () => (await app.driver.findElements(By.css('[data-testid="sql-editor-content"]')))[0] ?? null,
    "editor",
  );
  await editor.click();
  await editor.sendKeys(query);
  const painted = await app.driver.executeAsyncScript(
    `const [rows, done] = arguments;
     const start = performance.now();
     document.querySelector('[data-testid="console-run"]').click();
     const look = () => {
       const grid = document.querySelector('[data-testid="result-grid"]');
       if (grid && grid.dataset.rows === String(rows)) {
         requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
       } else setTimeout(look, 5);
     };
     look();`,
    Math.min(rows, 100_000),
  );

  const peer = path.join(dir, "peer.db");
  await app.invoke("invoke_query_console", { query: `VACUUM INTO '${peer}'` });
  const start = performance.now();
  execFileSync("sqlite3", ["-csv", peer, query], { maxBuffer: 1 << 30, stdio: ["ignore", "ignore", "inherit"] });
  const peerMs = performance.now() - start;

  console.log(`${rows.toLocaleString("en")} rows × 10 columns through the console`);
  console.log(`answer through the bridge: ${(bytes / 1e6).toFixed(1)} MB of JSON`);
  console.log(`"実行" → result tab painted: ${painted.toFixed(0)} ms  (sqlite3 CLI printing the rows: ${peerMs.toFixed(0)} ms)`);
  console.log(`peak memory: program ${peaks("tabvista-automation").join(", ")} MB; web processes ${peaks("WebKitWebProcess").join(", ")} MB`);
} finally {
  await app.close();
}
