import type { DrawHeaderCallback } from '@glideapps/glide-data-grid';
import type { ColumnEntry } from '../lib/column-list';
import { headerButtons, type Box } from '../lib/header-buttons';

const ACTIVE = '#0d6efd';
const IDLE = '#6c757d';
const NUMBER_MARK = '123';
const NUMBER_MARK_FONT = '600 9px';
const NUMBER_MARK_GAP = 4;

/**
 * Draws a column header: the name, cut with an ellipsis, and its sort and filter buttons; a
 * column holding mostly numbers (its origin in `numeric`) says so with a small "123" just left
 * of the buttons, taken from the name's room.
 */
export function makeHeaderDrawer(
  entries: readonly ColumnEntry[],
  numeric: ReadonlySet<string> = new Set(),
): DrawHeaderCallback {
  return ({ ctx, rect, theme, columnIndex }) => {
    const entry = entries[columnIndex];
    if (!entry) return;
    const buttons = headerButtons(rect);
    const left = rect.x + theme.cellHorizontalPadding;
    const middle = rect.y + rect.height / 2;

    ctx.save();
    ctx.textBaseline = 'middle';
    let textRight = buttons.textRight;
    if (numeric.has(entry.origin)) {
      ctx.font = `${NUMBER_MARK_FONT} ${theme.fontFamily}`;
      const width = ctx.measureText(NUMBER_MARK).width;
      // Only where the name keeps some room; a narrow column shows its name instead.
      if (textRight - width - NUMBER_MARK_GAP - left >= 12) {
        ctx.fillStyle = theme.textLight;
        ctx.textAlign = 'right';
        ctx.fillText(NUMBER_MARK, textRight, middle);
        ctx.textAlign = 'left';
        textRight -= width + NUMBER_MARK_GAP;
      }
    }
    ctx.font = `${theme.headerFontStyle} ${theme.fontFamily}`;
    ctx.fillStyle = theme.textHeader;
    ctx.fillText(ellipsize(ctx, entry.name, textRight - left), left, middle);

    const order = entry.sorting?.sortOrder;
    drawArrow(ctx, buttons.sortUp, 'up', order === 'asc');
    drawArrow(ctx, buttons.sortDown, 'down', order === 'desc');
    drawFunnel(ctx, buttons.filter, entry.filters.length > 0);
    drawBars(ctx, buttons.profile);
    ctx.restore();
  };
}

function ellipsize(ctx: CanvasRenderingContext2D, text: string, room: number): string {
  if (room <= 0) return '';
  if (ctx.measureText(text).width <= room) return text;
  const characters = [...text];
  let low = 0;
  let high = characters.length;
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (ctx.measureText(characters.slice(0, middle).join('') + '…').width <= room) low = middle;
    else high = middle - 1;
  }
  return low === 0 ? '' : characters.slice(0, low).join('') + '…';
}

function drawArrow(ctx: CanvasRenderingContext2D, box: Box, direction: 'up' | 'down', on: boolean) {
  const centerX = box.x + box.width / 2;
  const size = 4;
  const centerY = box.y + box.height / 2 + (direction === 'up' ? 1 : -1);
  ctx.globalAlpha = on ? 1 : 0.3;
  ctx.fillStyle = on ? ACTIVE : IDLE;
  ctx.beginPath();
  if (direction === 'up') {
    ctx.moveTo(centerX, centerY - size);
    ctx.lineTo(centerX + size, centerY + size / 2);
    ctx.lineTo(centerX - size, centerY + size / 2);
  } else {
    ctx.moveTo(centerX, centerY + size);
    ctx.lineTo(centerX + size, centerY - size / 2);
    ctx.lineTo(centerX - size, centerY - size / 2);
  }
  ctx.closePath();
  ctx.fill();
  ctx.globalAlpha = 1;
}

function drawFunnel(ctx: CanvasRenderingContext2D, box: Box, on: boolean) {
  const x = box.x + 2;
  const y = box.y + 3;
  const width = box.width - 4;
  const height = box.height - 6;
  ctx.globalAlpha = on ? 1 : 0.4;
  ctx.fillStyle = on ? ACTIVE : IDLE;
  ctx.beginPath();
  ctx.moveTo(x, y);
  ctx.lineTo(x + width, y);
  ctx.lineTo(x + width * 0.62, y + height * 0.5);
  ctx.lineTo(x + width * 0.62, y + height);
  ctx.lineTo(x + width * 0.38, y + height * 0.8);
  ctx.lineTo(x + width * 0.38, y + height * 0.5);
  ctx.closePath();
  ctx.fill();
  ctx.globalAlpha = 1;
}

// The profile button: three bars of a small histogram, grey like an idle funnel.
function drawBars(ctx: CanvasRenderingContext2D, box: Box) {
  const bottom = box.y + box.height - 3;
  const width = 3;
  ctx.globalAlpha = 0.4;
  ctx.fillStyle = IDLE;
  [0.45, 0.9, 0.65].forEach((share, at) => {
    const height = (box.height - 6) * share;
    ctx.fillRect(box.x + 2 + at * (width + 1.5), bottom - height, width, height);
  });
  ctx.globalAlpha = 1;
}
