import { split } from 'canvas-hypertxt';
import type { Theme as GridTheme } from '@glideapps/glide-data-grid';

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

  /** The height a cell needs to show all its wrapped lines in a column of the given width. */
  cellHeight(text: string, columnWidth: number, baseHeight: number): number {
    if (!this.ctx || text === '') return baseHeight;
    const room = columnWidth - this.theme.cellHorizontalPadding * 2;
    // Most cells hold one short line; no glyph is wider than about 14 px at this size.
    if (!text.includes('\n') && !text.includes('\r') && text.length * 14 <= room) return baseHeight;
    const lines = split(this.ctx, text, this.bodyFont, room, false).length;
    if (lines <= 1) return baseHeight;
    const lineHeight = this.theme.lineHeight * this.emHeight;
    const needed =
      this.emHeight + lineHeight * (lines - 1) + this.theme.cellVerticalPadding * 2 + 8;
    return Math.max(baseHeight, Math.ceil(needed));
  }
}
