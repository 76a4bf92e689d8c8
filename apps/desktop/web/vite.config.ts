import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The build output is compiled into the executable (see scripts/embed-assets.mjs),
// so it must not depend on a dev server or on any network fetch at run time.
export default defineConfig({
  plugins: [react()],
  server: { port: 5173, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, assetsInlineLimit: 0 },
});
