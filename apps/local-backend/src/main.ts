// The local backend as a program:
//   npm start -- serve [--port N] [--data FILE]   the persistent backend of `make run`
//   npm start -- key [--data FILE]                its public key (for the build)
//   npm start -- test [--port N] [--seed FILE]    a stand-in for one test, seeded from a
//       JSON file; prints one line {"url", "anonKey", "controlToken"} and serves until
//       stdin closes or SIGTERM (so it never outlives the test that started it)
import { readFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { startBackendStandIn } from "./index";
import { LOCAL_PORT, localAnonKey, startLocalBackend } from "./local";
import { defaultDataFile } from "./local/store";
import type { Seed } from "./types";

const { positionals, values } = parseArgs({
  allowPositionals: true,
  options: { port: { type: "string" }, data: { type: "string" }, seed: { type: "string" } },
});
const mode = positionals[0] ?? "serve";
const dataFile = values.data ?? defaultDataFile();

function onExit(stop: () => Promise<void>): void {
  const end = () => void stop().then(() => process.exit(0));
  process.on("SIGINT", end);
  process.on("SIGTERM", end);
}

if (mode === "key") {
  console.log(localAnonKey(dataFile));
} else if (mode === "serve") {
  const port = Number(values.port ?? process.env.VELMOR_LOCAL_BACKEND_PORT ?? LOCAL_PORT);
  const backend = await startLocalBackend({ dataFile, port });
  console.log(`local backend: serving ${backend.standIn.url}, data in ${dataFile}`);
  onExit(backend.stop);
} else if (mode === "test") {
  const seed = values.seed ? (JSON.parse(readFileSync(values.seed, "utf8")) as Seed) : {};
  const standIn = await startBackendStandIn(seed, Number(values.port ?? 0));
  console.log(JSON.stringify({ url: standIn.url, anonKey: standIn.anonKey, controlToken: standIn.controlToken }));
  const stop = () => standIn.stop();
  onExit(stop);
  process.stdin.on("end", () => void stop().then(() => process.exit(0)));
  process.stdin.resume();
} else {
  console.error(`unknown mode "${mode}": serve, key or test`);
  process.exit(2);
}
