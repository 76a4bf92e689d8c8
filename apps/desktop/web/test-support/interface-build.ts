// Builds the interface the way the application build does, into a directory of its own.
import { spawn } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export interface InterfaceSettings {
  backendUrl: string;
  backendAnonKey: string;
  publicWebOrigin: string;
}

export async function buildInterface(outDir: string, settings: InterfaceSettings): Promise<void> {
  const child = spawn(
    process.execPath,
    [resolve(WEB_ROOT, "node_modules/vite/bin/vite.js"), "build", "--logLevel", "error", "--outDir", outDir, "--emptyOutDir"],
    {
      cwd: WEB_ROOT,
      env: {
        ...process.env,
        // The test runner sets its own mode ("test"), which would make the build take
        // React's development code: the application embeds the production build.
        NODE_ENV: "production",
        VITE_BACKEND_URL: settings.backendUrl,
        VITE_BACKEND_ANON_KEY: settings.backendAnonKey,
        VITE_PUBLIC_WEB_ORIGIN: settings.publicWebOrigin,
      },
      stdio: ["ignore", "inherit", "inherit"],
    },
  );
  const code = await new Promise<number | null>((done) => child.on("close", done));
  if (code !== 0) throw new Error(`vite build failed with exit code ${code}`);
}
