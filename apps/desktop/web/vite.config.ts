import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// The build output is compiled into the executable and served under a policy that allows
// only its own scripts: no inline scripts, no eval, no fetch of fonts or images at run time.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // Loaded from the executable, not over a network: one larger script costs nothing.
    chunkSizeWarningLimit: 2000,
    rollupOptions: {
      // The UI kit's modules only define components. Said so, a page that takes one
      // component of the kit's index does not load the others (menus, selects, dialogs)
      // with it: the sign-in form's way stays short.
      treeshake: { moduleSideEffects: [{ test: /\/src\/(ui|native)\//, sideEffects: false }] },
      // WebKit keeps a script that holds one character beyond Latin-1 in two bytes a
      // character, and scans it slower: written in ASCII every script stays one byte a
      // character (the escapes read back as the same text).
      output: { charset: "ascii" },
    },
  },
});
