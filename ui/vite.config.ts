import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// Node's global, declared here so the page's type check needs no Node typings.
declare const process: { env: Record<string, string | undefined> };

// The CMake build points this at a folder in its build tree so that the page is embedded from
// there; a plain `npm run build` writes to ./dist.
const outDir = process.env.TABVISTA_UI_OUT || 'dist';

export default defineConfig({
  // Relative asset URLs: the shell serves the page from its own scheme, not from a web root.
  base: './',
  plugins: [react()],
  build: {
    outDir,
    emptyOutDir: true,
    sourcemap: false,
    assetsDir: 'assets',
  },
});
