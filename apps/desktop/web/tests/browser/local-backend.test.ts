// The local backend of `make run`, started as `make run` starts it (its own program, data
// under XDG_DATA_HOME): a newcomer signs up on the sign-up page and is signed in at once.
// The page is pointed at it as the application's end-to-end tests do (the test backend a
// WebDriver may set).
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, expect, it } from "vitest";
import { WEB_ROOT } from "../../test-support/interface-build";
import { useBrowser, signUp } from "./harness";

const { openPage, waitForPath } = useBrowser();
const PROGRAM = resolve(WEB_ROOT, "../../local-backend");
const TSX = join(PROGRAM, "node_modules/.bin/tsx");
const dataHome = mkdtempSync(join(tmpdir(), "velmor-xdg-data-"));
const env = { ...process.env, XDG_DATA_HOME: dataHome };
let backend: ChildProcess;
let backendUrl = "";

beforeAll(async () => {
  backend = spawn(TSX, [join(PROGRAM, "src/main.ts"), "serve", "--port", "0"], { env, stdio: ["ignore", "pipe", "inherit"] });
  const firstLine = await new Promise<string>((done) => createInterface({ input: backend.stdout! }).once("line", done));
  backendUrl = /serving (\S+),/.exec(firstLine)![1];
});

afterAll(async () => {
  const ended = new Promise((done) => backend.once("exit", done));
  backend.kill("SIGTERM");
  await ended;
  rmSync(dataHome, { recursive: true, force: true });
});

it("signs a newcomer up and in, and keeps the account in the user's data directory", async () => {
  const anonKey = spawnSync(TSX, [join(PROGRAM, "src/main.ts"), "key"], { env, encoding: "utf8" }).stdout.trim();
  const { page } = await openPage("/sign-up");
  await page.evaluate((backend) => localStorage.setItem("velmor.test_backend", JSON.stringify(backend)), { url: backendUrl, anonKey });
  await page.reload();

  await signUp(page, "Nia Newcomer", "nia@example.com", "a long enough password");
  await waitForPath(page, "/onboarding");

  // Written a moment after the change.
  const stored = () => JSON.parse(readFileSync(join(dataHome, "velmor/local-backend.json"), "utf8"));
  await expect.poll(() => stored().auth.users.map((user: { email: string }) => user.email)).toEqual(["nia@example.com"]);
  expect(stored().tables.workspaces).toMatchObject([{ name: "Personal" }]);
});
