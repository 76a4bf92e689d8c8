// The viewer is its own chunk (pdf.js is large): nothing of it loads before a fill is opened.
import { lazy, Suspense } from "react";
import type { FillViewerModalProps } from "./FillViewerModal";

const FillViewerModal = lazy(() => import("./FillViewerModal"));

export function FillViewer(props: FillViewerModalProps) {
  if (!props.fill) return null;
  return (
    <Suspense fallback={null}>
      <FillViewerModal {...props} />
    </Suspense>
  );
}
