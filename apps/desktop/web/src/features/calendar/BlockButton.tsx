import { ChevronDown, ChevronUp } from "lucide-react";
import type { ButtonHTMLAttributes, MouseEvent } from "react";
import { clamp, DAY_COLUMN_HEIGHT_PX, LANE_GAP_PX, MIN_BLOCK_HEIGHT_PX, topPx } from "../../lib/dates";
import { formatTime } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { itemStyle } from "./itemStyle";
import type { PositionedBlock } from "./layout";

/**
 * A plain button whose clicks stay with it: a click on a block never reaches the day column,
 * and a double click never reaches the month cell (which would open a new event as well).
 */
export function BlockButton({ onClick, onDoubleClick, ...props }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button
      type="button"
      {...props}
      onClick={(click) => {
        click.stopPropagation();
        onClick?.(click);
      }}
      onDoubleClick={(click) => {
        click.stopPropagation();
        onDoubleClick?.(click);
      }}
    />
  );
}

const TWO_LINE_MIN_PX = 34;

/** One laid-out block of the time grid, or the "+N more" chip. */
export function TimedBlock({
  block,
  now,
  onOpen,
  onMore,
}: {
  block: PositionedBlock;
  now: Date;
  onOpen: (block: PositionedBlock, anchor: DOMRect) => void;
  onMore: () => void;
}) {
  const position = {
    top: block.topPx,
    left: `${block.leftPct}%`,
    width: `calc(${block.widthPct}% - ${LANE_GAP_PX}px)`,
    zIndex: block.zIndex,
  };
  if (block.hiddenCount) {
    return (
      <BlockButton
        aria-label={block.title}
        className="absolute rounded-md border border-dashed border-border bg-surface-raised/90 px-1 text-left text-xs font-medium text-muted hover:text-foreground"
        style={{ ...position, height: block.heightPx }}
        onClick={onMore}
      >
        {block.title}
      </BlockButton>
    );
  }
  const recording = block.status === "recording";
  const height = recording
    ? Math.max(block.heightPx, MIN_BLOCK_HEIGHT_PX, clamp(topPx(now), 0, DAY_COLUMN_HEIGHT_PX) - block.topPx)
    : block.heightPx;
  const past = !recording && block.end < now;
  const style = itemStyle(block);
  const Icon = style.icon;
  const label = recording ? `${block.title}, recording in progress` : `${block.title}, ${formatTime(block.start)}`;
  return (
    <BlockButton
      aria-label={label}
      data-block-key={block.key}
      className={mergeClasses(
        "absolute overflow-hidden rounded-md border-l-2 px-1.5 py-0.5 text-left text-xs",
        style.block,
        recording && "animate-pulse",
      )}
      style={{ ...position, height, opacity: past ? 0.7 : 1 }}
      onClick={(click: MouseEvent<HTMLButtonElement>) => onOpen(block, click.currentTarget.getBoundingClientRect())}
    >
      {block.clippedTop && <ChevronUp className="absolute top-0 right-0.5 h-3 w-3" aria-hidden />}
      <span className="flex items-center gap-1 truncate font-medium">
        <Icon className={mergeClasses("h-3 w-3 shrink-0", style.spin && "animate-spin")} aria-hidden />
        <span className="truncate">{block.title}</span>
      </span>
      {height >= TWO_LINE_MIN_PX && <span className="block truncate text-muted">{recording ? "Recording…" : formatTime(block.start)}</span>}
      {block.clippedBottom && <ChevronDown className="absolute right-0.5 bottom-0 h-3 w-3" aria-hidden />}
    </BlockButton>
  );
}
