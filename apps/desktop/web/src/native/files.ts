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

/**
 * The shell answers a file as a list of byte values. A plain loop checks them: files run to
 * tens of megabytes, where a schema check per element takes seconds.
 */
function byteList(value: unknown): Uint8Array {
  if (!Array.isArray(value)) throw new Error("read_file: expected a list of bytes");
  const bytes = new Uint8Array(value.length);
  for (let index = 0; index < value.length; index++) {
    const byte: unknown = value[index];
    if (typeof byte !== "number" || !Number.isInteger(byte) || byte < 0 || byte > 255) {
      throw new Error(`read_file: not a byte at ${index}`);
    }
    bytes[index] = byte;
  }
  return bytes;
}

export async function readFileBytes(path: string): Promise<Uint8Array> {
  if (!isDesktopShell()) throw new Error(FILES_NEED_DESKTOP);
  return byteList(await invokePlugin("fs", "read_file", { path }));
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
