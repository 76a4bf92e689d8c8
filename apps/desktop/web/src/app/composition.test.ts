// The composed application leaves no seam open: the start-up work connects every runtime
// seam, none keeps its unconnected default afterwards, and only the app layer imports app/.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { signedInWork } from "./lifecycle";
import { connectSeams, seamWork, unconnectedSeams } from "./seams";

const SRC = join(__dirname, "..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

describe("the composed application", () => {
  let stop: (() => void) | undefined;
  afterAll(() => stop?.());

  it("connects every runtime seam once the signed-in surfaces are wanted", async () => {
    // Open before anything connects them: the check sees an unconnected seam.
    expect(unconnectedSeams()).toEqual(
      expect.arrayContaining(["assist: meetings", "assist: tasks", "integrations: e-mail learning panel and offer", "meetings: active workspace", "crash reporting"]),
    );
    const entries = await Promise.all(signedInWork.map((load) => load()));
    expect(entries).toContain(seamWork);

    stop = connectSeams();
    expect(unconnectedSeams()).toEqual([]);
  });

  it("imports app/ only from the app layer", () => {
    const offenders = sourceFiles(SRC)
      .filter((path) => !relative(SRC, path).startsWith("app/"))
      .filter((path) => /from\s+["'](\.\.\/)+app\//.test(readFileSync(path, "utf8")));
    expect(offenders.map((path) => relative(SRC, path))).toEqual([]);
  });
});
