// Layout of the time grid and the all-day row: overlapping items share a cluster and sit
// in lanes side by side; at most four lanes are drawn, the rest fold into a "+N more" chip,
// and a recording in progress always stays visible.
import {
  clipToDay,
  isSameLocalDay,
  MAX_LANES,
  spanHeightPx,
  startOfDay,
  addDays,
  topPx,
} from "../../lib/dates";
import type { CalendarItem } from "./types";

export interface PositionedBlock extends CalendarItem {
  topPx: number;
  heightPx: number;
  leftPct: number;
  widthPct: number;
  zIndex: number;
  clippedTop: boolean;
  clippedBottom: boolean;
  /** Only on the chip that stands for hidden items. */
  hiddenCount?: number;
}

interface ClippedItem {
  item: CalendarItem;
  start: number;
  end: number;
  topPx: number;
  heightPx: number;
  clippedTop: boolean;
  clippedBottom: boolean;
}

const RECORDING_Z = 50;
const CHIP_Z = 40;
const BASE_Z = 10;

function clipItem(item: CalendarItem, day: Date): ClippedItem | null {
  const clipped = clipToDay(item.start, item.end, day);
  if (!clipped) return null;
  return {
    item,
    start: clipped.start.getTime(),
    end: clipped.end.getTime(),
    topPx: topPx(clipped.start),
    heightPx: spanHeightPx(clipped.start, clipped.end),
    clippedTop: clipped.clippedTop,
    clippedBottom: clipped.clippedBottom,
  };
}

/** Start ascending; at equal starts the longer block first. */
function byStartThenLonger(a: { start: number; end: number }, b: { start: number; end: number }): number {
  return a.start - b.start || b.end - a.end;
}

/** Lanes of one cluster: each item takes the lowest lane that is free at its start. */
export function assignLanes(cluster: ClippedItem[]): PositionedBlock[] {
  const laneEnds: number[] = [];
  const lanes = cluster.map((entry) => {
    let lane = laneEnds.findIndex((end) => end <= entry.start);
    if (lane === -1) lane = laneEnds.push(entry.end) - 1;
    else laneEnds[lane] = entry.end;
    return lane;
  });
  const laneCount = laneEnds.length;
  const widthPct = 100 / Math.min(laneCount, MAX_LANES);
  const block = (entry: ClippedItem, lane: number, zIndex: number): PositionedBlock => ({
    ...entry.item,
    topPx: entry.topPx,
    heightPx: entry.heightPx,
    leftPct: lane * widthPct,
    widthPct,
    zIndex,
    clippedTop: entry.clippedTop,
    clippedBottom: entry.clippedBottom,
  });

  const drawn: PositionedBlock[] = [];
  const hidden: ClippedItem[] = [];
  cluster.forEach((entry, index) => {
    const lane = lanes[index];
    const recording = entry.item.status === "recording";
    if (laneCount <= MAX_LANES || lane < MAX_LANES - 1) {
      drawn.push(block(entry, lane, recording ? RECORDING_Z : BASE_Z + lane));
    } else if (recording) {
      drawn.push(block(entry, MAX_LANES - 1, RECORDING_Z));
    } else {
      hidden.push(entry);
    }
  });
  if (hidden.length > 0) {
    const top = Math.min(...hidden.map((entry) => entry.topPx));
    const bottom = Math.max(...hidden.map((entry) => entry.topPx + entry.heightPx));
    const first = hidden[0];
    drawn.push({
      ...first.item,
      key: `overflow:${first.item.key}`,
      title: `+${hidden.length} more`,
      topPx: top,
      heightPx: bottom - top,
      leftPct: (MAX_LANES - 1) * widthPct,
      widthPct,
      zIndex: CHIP_Z,
      clippedTop: false,
      clippedBottom: false,
      hiddenCount: hidden.length,
    });
  }
  return drawn;
}

/** Blocks of one day column: timed items clipped to the day, clustered by overlap, in lanes. */
export function layoutDayColumn(items: CalendarItem[], day: Date): PositionedBlock[] {
  const clipped = items
    .filter((item) => !item.allDay)
    .map((item) => clipItem(item, day))
    .filter((entry): entry is ClippedItem => entry !== null)
    .sort(byStartThenLonger);

  const blocks: PositionedBlock[] = [];
  let cluster: ClippedItem[] = [];
  let clusterEnd = -Infinity;
  for (const entry of clipped) {
    if (entry.start >= clusterEnd && cluster.length > 0) {
      blocks.push(...assignLanes(cluster));
      cluster = [];
    }
    cluster.push(entry);
    clusterEnd = Math.max(clusterEnd, entry.end);
  }
  if (cluster.length > 0) blocks.push(...assignLanes(cluster));
  return blocks;
}

export interface AllDayBar {
  item: CalendarItem;
  colStart: number;
  colSpan: number;
  row: number;
  clippedLeft: boolean;
  clippedRight: boolean;
}

/** Bars of the all-day row over the shown days, packed first-fit into rows. */
export function layoutAllDayRow(items: CalendarItem[], days: Date[]): AllDayBar[] {
  if (days.length === 0) return [];
  const rangeStart = startOfDay(days[0]).getTime();
  const rangeEnd = addDays(startOfDay(days[days.length - 1]), 1).getTime();
  const columnOf = (time: number, fallback: number) => {
    const index = days.findIndex((day) => isSameLocalDay(day, new Date(time)));
    return index === -1 ? fallback : index;
  };

  const clipped = items
    .filter((item) => item.allDay)
    .map((item) => ({
      item,
      start: Math.max(item.start.getTime(), rangeStart),
      end: Math.min(item.end.getTime(), rangeEnd),
    }))
    .filter((entry) => entry.end > entry.start)
    .sort(byStartThenLonger);

  const rowEnds: number[] = [];
  return clipped.map(({ item, start, end }) => {
    const colStart = columnOf(start, 0);
    const colEnd = columnOf(end - 1, days.length - 1);
    let row = rowEnds.findIndex((lastColumn) => lastColumn < colStart);
    if (row === -1) row = rowEnds.push(colEnd) - 1;
    else rowEnds[row] = colEnd;
    return {
      item,
      colStart,
      colSpan: colEnd - colStart + 1,
      row,
      clippedLeft: item.start.getTime() < rangeStart,
      clippedRight: item.end.getTime() > rangeEnd,
    };
  });
}
