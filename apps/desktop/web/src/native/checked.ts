import type { z } from "../lib/zod";
import { invoke } from "./bridge";

/** A native command's answer, checked against the shape the native side promises. */
export async function invokeChecked<T>(name: string, schema: z.ZodType<T>, args?: Record<string, unknown>): Promise<T> {
  const answer = schema.safeParse(await invoke<unknown>(name, args));
  if (!answer.success) throw new Error(`${name}: unexpected answer from the desktop app`);
  return answer.data;
}
