import { split } from 'canvas-hypertxt';
import type { Theme as GridTheme } from '@glideapps/glide-data-grid';

/** A row grows to show at most this many lines of a cell; the editor shows the whole text. */
export const MAX_CELL_LINES = 10;

/**
 * The start of a cell's text that can fill the lines a row shows in a column `room` px wide: no
 * more lines than are shown, and no more characters than the narrowest glyphs could fill them
 * with. A cell of 100,000 characters is then split and drawn in the time a short one takes.
 */
export function shownPart(text: string, room: number): string {
  let end = -1;
  for (let line = 0; line < MAX_CELL_LINES; line++) {
    end = text.indexOf('\n', end + 1);
    if (end < 0) break;
  }
  const part = end >= 0 ? text.slice(0, end) : text;
  const characters = Math.ceil(Math.max(room, 0) / 2 + 1) * MAX_CELL_LINES;
  return part.length > characters ? part.slice(0, characters) : part;
}

/** Measures cell text the way the grid draws it, on a canvas of its own. */
export class TextMeasure {
  private readonly ctx: CanvasRenderingContext2D | null;
  private readonly bodyFont: string;
  private readonly headerFont: string;
  private readonly emHeight: number;

  constructor(private readonly theme: GridTheme) {
    this.ctx = document.createElement('canvas').getContext('2d');
    this.bodyFont = `${theme.baseFontStyle} ${theme.fontFamily}`;
    this.headerFont = `${theme.headerFontStyle} ${theme.fontFamily}`;
    let em = 13;
    if (this.ctx) {
      this.ctx.font = this.bodyFont;
      const metrics = this.ctx.measureText('ABCi09jgqpy');
      em = metrics.actualBoundingBoxAscent + metrics.actualBoundingBoxDescent || 13;
    }
    this.emHeight = em;
  }

  /** Width of the widest line of a cell's text, padding included. */
  cellWidth(text: string): number {
    if (!this.ctx || text === '') return 0;
    this.ctx.font = this.bodyFont;
    let widest = 0;
    for (const line of text.split(/\r?\n/)) {
      widest = Math.max(widest, this.ctx.measureText(line).width);
    }
    return Math.ceil(widest) + this.theme.cellHorizontalPadding * 2;
  }

  headerWidth(text: string): number {
    if (!this.ctx) return 0;
    this.ctx.font = this.headerFont;
    return Math.ceil(this.ctx.measureText(text).width) + this.theme.cellHorizontalPadding * 2;
  }

  /** The height a cell needs to show its wrapped lines (at most `MAX_CELL_LINES`) in a column of
   *  the given width. */
  cellHeight(text: string, columnWidth: number, baseHeight: number): number {
    if (!this.ctx || text === '') return baseHeight;
    const room = columnWidth - this.theme.cellHorizontalPadding * 2;
    // Most cells hold one short line; no glyph is wider than about 14 px at this size.
    if (!text.includes('\n') && !text.includes('\r') && text.length * 14 <= room) return baseHeight;
    const lines = Math.min(
      MAX_CELL_LINES,
      split(this.ctx, shownPart(text, room), this.bodyFont, room, false).length,
    );
    if (lines <= 1) return baseHeight;
    const lineHeight = this.theme.lineHeight * this.emHeight;
    const needed =
      this.emHeight + lineHeight * (lines - 1) + this.theme.cellVerticalPadding * 2 + 8;
    return Math.max(baseHeight, Math.ceil(needed));
  }
}
