// The sheet toolbar and column widths on the real program: a tooltip goes when its button turns
// disabled, the page-size button reads well in the dark theme, columns widen for a later page's
// longer values and never narrow again, and a header sort asks before dropping edits.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { tempDir, writeCsv } from "./support/app.mjs";
import {
  answerUnappliedEdits,
  clickHeaderButton,
  openOne,
  toolbar,
  typeIntoCell,
  waitForCell,
  waitForGrid,
} from "./support/grid.mjs";

const dir = tempDir();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Page 1 holds short values; on page 2 both columns hold long ones.
const lines = Array.from({ length: 2_500 }, (_, i) =>
  i < 1_000 ? `a${i},b${i}` : `${"long value ".repeat(2)}${i},${"other long value ".repeat(2)}${i}`,
);

const columnWidths = async (app) =>
  (await app.driver.executeScript(
    `return document.querySelector('[data-testid="grid"]').dataset.columnWidths`,
  )).split(",").map(Number);

describe("the sheet toolbar and column widths", () => {
  let app;
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, "pages.csv", lines)));
    await waitForGrid(app, (s) => s.rows === 1_000, "first page");
  });
  after(async () => app?.close());

  // First, while no later page has been shown.
  // A column the user sized is left alone: the Vitest table of the width rule covers that.
  it("widens columns for a later page's longer values and never narrows them again", async () => {
    const [first, second] = await columnWidths(app);
    await toolbar(app, "page-next");
    await waitForGrid(app, (s) => s.range === "1,001-2,000件", "second page");
    const [widened, widenedB] = await columnWidths(app);
    assert.ok(widened > first, `column A is ${widened} px, was ${first} px`);
    assert.ok(widenedB > second, `column B is ${widenedB} px, was ${second} px`);

    // Back on the short values, nothing shrinks.
    await toolbar(app, "page-first");
    await waitForGrid(app, (s) => s.range === "1-1,000件", "first page");
    assert.deepEqual(await columnWidths(app), [widened, widenedB]);
  });

  it("hides a button's tooltip when the button turns disabled under the pointer", async () => {
    await toolbar(app, "page-first");
    await waitForGrid(app, (s) => s.range === "1-1,000件", "first page");
    const next = await app.driver.findElement(By.css('[data-testid="page-next"]'));
    const tooltips = () => app.driver.findElements(By.css(".tooltip"));
    await app.driver.actions({ async: true }).move({ origin: next }).perform();
    await app.waitFor(async () => (await tooltips()).length === 1, "the next button's tooltip", 5_000);
    await next.click();
    await waitForGrid(app, (s) => s.range === "1,001-2,000件", "second page");
    await next.click();
    await waitForGrid(app, (s) => s.range === "1,501-2,500件" && !s.nextEnabled, "last page");
    // The pointer has not moved; the button under it is disabled now.
    await app.waitFor(async () => (await tooltips()).length === 0, "tooltip gone", 3_000);
    await toolbar(app, "page-first");
    await waitForGrid(app, (s) => s.range === "1-1,000件", "first page again");
  });

  it("asks before a header sort drops edits", async () => {
    await typeIntoCell(app, 0, 0, "edited");
    await waitForGrid(app, (s) => s.applyEnabled, "an edit waiting");
    await clickHeaderButton(app, 0, "down");
    await answerUnappliedEdits(app, "キャンセル");
    await waitForCell(app, 0, 0, "edited");
    await clickHeaderButton(app, 0, "down");
    await answerUnappliedEdits(app, "このまま続ける");
    await waitForGrid(app, (s) => !s.applyEnabled, "sorted, the edit dropped");
    // Text descending: the long values of page 2 come before the short ones.
    await waitForCell(app, 0, 0, "long value long value 2499");
  });

  it("reads the page-size button in the dark theme with enough contrast", async () => {
    await app.shell("test_prefer_dark", { dark: true });
    await app.waitFor(
      () => app.driver.executeScript("return document.documentElement.dataset.bsTheme === 'dark'"),
      "dark theme",
      5_000,
    );
    await sleep(300);
    const ratio = await app.driver.executeScript(`
      const parse = (text) => text.match(/[\\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const channel = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
      };
      const button = document.querySelector('[data-testid="page-size"]');
      let background = null;
      for (let node = button; node && !background; node = node.parentElement) {
        const value = parse(getComputedStyle(node).backgroundColor);
        if (value.length < 4 || value[3] > 0) background = value;
      }
      const [a, b] = [luminance(parse(getComputedStyle(button).color)), luminance(background)];
      return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);`);
    assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
    await app.shell("test_prefer_dark", { dark: false });
  });
});
