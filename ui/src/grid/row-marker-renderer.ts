import {
  InnerGridCellKind,
  getMiddleCenterBias,
  type DataEditorCoreProps,
} from '@glideapps/glide-data-grid';

/** The renderer type the grid takes; the package does not export it by name. */
export type GridRenderer = NonNullable<DataEditorCoreProps['renderers']>[number];

/**
 * Row headers that show what `label` says for a row (grouped positions, "[new]") instead of the
 * plain row numbers the grid would draw; a number that is only an estimate (`provisional`) is
 * drawn fainter.
 */
export function rowMarkerRenderer(
  label: (row: number) => string,
  provisional: (row: number) => boolean = () => false,
): GridRenderer {
  const renderer = {
    kind: InnerGridCellKind.Marker,
    needsHover: false,
    needsHoverPosition: false,
    measure: () => 100,
    getAccessibilityString: (cell: { row: number }) => label(cell.row),
    draw: ({ ctx, rect, theme, cell }: MarkerDrawArgs) => {
      const font = `${theme.markerFontStyle} ${theme.fontFamily}`;
      ctx.font = font;
      ctx.fillStyle = theme.textLight;
      ctx.textAlign = 'center';
      const alpha = ctx.globalAlpha;
      if (provisional(cell.row)) ctx.globalAlpha = alpha * 0.45;
      ctx.fillText(
        label(cell.row),
        rect.x + rect.width / 2,
        rect.y + rect.height / 2 + getMiddleCenterBias(ctx, font),
      );
      ctx.globalAlpha = alpha;
      ctx.textAlign = 'start';
    },
    onPaste: () => undefined,
  };
  return renderer as unknown as GridRenderer;
}

interface MarkerDrawArgs {
  ctx: CanvasRenderingContext2D;
  rect: { x: number; y: number; width: number; height: number };
  theme: { markerFontStyle: string; fontFamily: string; textLight: string };
  cell: { row: number };
}
