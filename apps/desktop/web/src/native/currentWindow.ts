// What a page may do with its own window: the companion windows move, drag and size
// themselves (the capabilities say which may). Sizes and positions given here are logical
// pixels; the answers are physical pixels, as the shell reports them. Outside the shell
// there is no window to act on: actions do nothing and questions answer null.
import { z } from "../lib/zod";
import { invokePlugin, isDesktopShell } from "./bridge";

const pair = <A extends string, B extends string>(a: A, b: B) =>
  z.object({ [a]: z.number(), [b]: z.number() } as Record<A | B, z.ZodNumber>);

const positionSchema = pair("x", "y");
const sizeSchema = pair("width", "height");
export type WindowPosition = z.output<typeof positionSchema>;
export type WindowSize = z.output<typeof sizeSchema>;

const monitorSchema = z
  .object({ name: z.string().nullish(), position: positionSchema, size: sizeSchema, scaleFactor: z.number() })
  .nullable();
export type Monitor = z.output<typeof monitorSchema>;

async function act(command: string, args?: Record<string, unknown>): Promise<void> {
  if (!isDesktopShell()) return;
  await invokePlugin("window", command, args);
}

async function ask<T>(command: string, schema: z.ZodType<T>): Promise<T | null> {
  if (!isDesktopShell()) return null;
  return schema.parse(await invokePlugin("window", command));
}

export const currentWindow = {
  /** Lets the user move the window with the pointer that is down now. */
  startDragging: () => act("start_dragging"),
  setSize: (size: WindowSize) => act("set_size", { value: { Logical: size } }),
  setPosition: (position: WindowPosition) => act("set_position", { value: { Logical: position } }),
  setFocus: () => act("set_focus"),
  minimize: () => act("minimize"),
  unminimize: () => act("unminimize"),
  outerPosition: () => ask("outer_position", positionSchema),
  innerSize: () => ask("inner_size", sizeSchema),
  scaleFactor: () => ask("scale_factor", z.number()),
  currentMonitor: () => ask("current_monitor", monitorSchema),
};
