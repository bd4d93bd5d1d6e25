import { textCellRenderer, type TextCell } from '@glideapps/glide-data-grid';
import type { GridRenderer } from './row-marker-renderer';
import { shownPart, type TextMeasure } from './text-measure';

type DrawArgs = Parameters<typeof textCellRenderer.draw>[0];

/**
 * Text cells drawn from the top of their row: in a row grown for a long neighbour, a short value
 * stays level with the row's first line instead of floating in its middle. Only the part of the
 * text that fits the row's shown lines is laid out.
 */
export function topAlignedTextRenderer(measure: TextMeasure, baseHeight: number): GridRenderer {
  const renderer: typeof textCellRenderer = {
    ...textCellRenderer,
    draw: (args: DrawArgs) => {
      const { cell, rect, theme } = args;
      const text = shownPart(cell.displayData, rect.width - theme.cellHorizontalPadding * 2);
      const height = Math.min(rect.height, measure.cellHeight(text, rect.width, baseHeight));
      const shown: TextCell = text === cell.displayData ? cell : { ...cell, displayData: text };
      return textCellRenderer.draw({ ...args, cell: shown, rect: { ...rect, height } }, shown);
    },
  };
  return renderer as unknown as GridRenderer;
}
