// The system's open and save dialogs and reading and writing the files the user picked
// there. The shell lets a page touch only paths its dialogs handed out, so these calls
// never reach anywhere else. Outside the shell there is no dialog: pickers answer null
// and reading or writing fails.
import { z } from "../lib/zod";
import { invokePlugin, isDesktopShell } from "./bridge";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: FileFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

const FILES_NEED_DESKTOP = "Reading and writing files requires the desktop app.";

const pickedPaths = z
  .union([z.string(), z.array(z.string()), z.null()])
  .transform((value) => (value === null ? [] : Array.isArray(value) ? value : [value]));

/** The paths the user picked; an empty list when the dialog was cancelled. */
export async function openFileDialog(options: OpenDialogOptions = {}): Promise<string[]> {
  if (!isDesktopShell()) return [];
  return pickedPaths.parse(await invokePlugin("dialog", "open", { options }));
}

/** The path the user chose to save to, or null when the dialog was cancelled. */
export async function saveFileDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return z.string().nullable().parse(await invokePlugin("dialog", "save", { options }));
}

/** The shell answers a file as base64 text (compact where files run to tens of megabytes). */
function base64Bytes(value: unknown): Uint8Array {
  if (typeof value !== "string") throw new Error("read_file: expected base64 text");
  let text: string;
  try {
    text = atob(value);
  } catch {
    throw new Error("read_file: expected base64 text");
  }
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index++) bytes[index] = text.charCodeAt(index);
  return bytes;
}

const fileStatus = z.object({
  isDirectory: z.boolean(),
  isFile: z.boolean(),
  isSymlink: z.boolean(),
  size: z.number().nonnegative(),
  mtime: z.number().nullable(),
});

export type FileStatus = z.infer<typeof fileStatus>;

/** What the shell knows of a picked path without reading it: its kind and size. */
export async function statFile(path: string): Promise<FileStatus> {
  if (!isDesktopShell()) throw new Error(FILES_NEED_DESKTOP);
  const status = fileStatus.safeParse(await invokePlugin("fs", "stat", { path }));
  if (!status.success) throw new Error("stat: unexpected answer from the desktop app");
  return status.data;
}

export async function readFileBytes(path: string): Promise<Uint8Array> {
  if (!isDesktopShell()) throw new Error(FILES_NEED_DESKTOP);
  return base64Bytes(await invokePlugin("fs", "read_file", { path }));
}

export async function readTextFile(path: string): Promise<string> {
  if (!isDesktopShell()) throw new Error(FILES_NEED_DESKTOP);
  return z.string().parse(await invokePlugin("fs", "read_text_file", { path }));
}

/** Writes (creating or replacing) a file the user picked. */
export async function writeFileBytes(path: string, data: Uint8Array): Promise<void> {
  if (!isDesktopShell()) throw new Error(FILES_NEED_DESKTOP);
  await invokePlugin("fs", "write_file", { path, data: Array.from(data), options: { create: true } });
}

export async function writeTextFile(path: string, text: string): Promise<void> {
  if (!isDesktopShell()) throw new Error(FILES_NEED_DESKTOP);
  await invokePlugin("fs", "write_file", { path, data: text, options: { create: true } });
}
