// The text faces of the first page (the sign-in form: regular, medium and semibold), asked
// for while the interface's script loads: its stylesheet names them, but a face is only
// fetched once text is laid out in it, which would hold the painted form back again.
import regular from "@fontsource/inter/files/inter-latin-400-normal.woff2?url";
import medium from "@fontsource/inter/files/inter-latin-500-normal.woff2?url";
import semibold from "@fontsource/inter/files/inter-latin-600-normal.woff2?url";

export function preloadFirstPageFaces(): void {
  for (const href of [regular, medium, semibold]) {
    const link = document.createElement("link");
    link.rel = "preload";
    link.as = "font";
    link.type = "font/woff2";
    // Faces are fetched in CORS mode: a preload in another mode would not be reused.
    link.crossOrigin = "";
    link.href = href;
    document.head.appendChild(link);
  }
}
