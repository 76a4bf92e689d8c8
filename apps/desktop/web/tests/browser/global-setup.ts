// Once per browser test run: start the backend stand-in, build the interface against it,
// and serve the build as the desktop shell would. Stopped again when the run ends.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import "vitest";
import type { TestProject } from "vitest/node";
import { startBackendStandIn } from "../../../../local-backend/src";
import { buildInterface } from "../../test-support/interface-build";
import { serveInterface } from "../../test-support/interface-server";

export const PUBLIC_WEB_ORIGIN = "https://web.velmor.test";

declare module "vitest" {
  export interface ProvidedContext {
    standInUrl: string;
    standInToken: string;
    interfaceUrl: string;
  }
}

export default async function setup(project: TestProject) {
  const standIn = await startBackendStandIn();
  const outDir = mkdtempSync(join(tmpdir(), "velmor-web-"));
  try {
    await buildInterface(outDir, {
      backendUrl: standIn.url,
      backendAnonKey: standIn.anonKey,
      publicWebOrigin: PUBLIC_WEB_ORIGIN,
    });
  } catch (error) {
    await standIn.stop();
    rmSync(outDir, { recursive: true, force: true });
    throw error;
  }
  const server = await serveInterface(outDir, standIn.url);
  project.provide("standInUrl", standIn.url);
  project.provide("standInToken", standIn.controlToken ?? "");
  project.provide("interfaceUrl", server.url);
  return async () => {
    await server.close();
    await standIn.stop();
    rmSync(outDir, { recursive: true, force: true });
  };
}
