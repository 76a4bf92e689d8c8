import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// Date logic runs again under these zones: far east and west of UTC, with and without
// daylight saving, half-hour offsets, and a southern-hemisphere summer.
const DATE_TEST_ZONES = ["UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Auckland"];

export default defineConfig({
  test: {
    projects: [
      {
        plugins: [react()],
        test: {
          name: "unit",
          environment: "jsdom",
          include: ["tests/unit/**/*.test.{ts,tsx}", "src/**/*.test.{ts,tsx}"],
          // A backend nobody listens on; tests that need one start a stand-in of their own.
          // A zone with daylight saving makes the calendar helpers show their care.
          env: { VITE_BACKEND_URL: "http://127.0.0.1:9", VITE_BACKEND_ANON_KEY: "unit-test-key", TZ: "Europe/Berlin" },
          // Several tests talk to a real stand-in over loopback; on a loaded machine the
          // default 5 s is a measure of the machine, not of the code.
          testTimeout: 20_000,
          hookTimeout: 30_000,
          setupFiles: ["tests/unit/setup.ts"],
        },
      },
      ...DATE_TEST_ZONES.map((zone) => ({
        test: {
          name: `dates-${zone.replace("/", "-")}`,
          environment: "jsdom",
          include: ["tests/unit/dates/**/*.test.ts"],
          env: { TZ: zone },
        },
      })),
      {
        test: {
          name: "browser",
          environment: "node",
          include: ["tests/browser/**/*.test.ts"],
          globalSetup: ["tests/browser/global-setup.ts"],
          // One backend stand-in serves the run: files take turns with it.
          fileParallelism: false,
          testTimeout: 60_000,
          hookTimeout: 120_000,
        },
      },
    ],
  },
});
