// The pdf.js worker: a module worker started from the interface's own files. It is handed
// to pdf.js as a ready port because pdf.js, on an origin it cannot compare (our app
// scheme), would wrap the script in a blob: worker, which the page's policy refuses.
// A worker that fails to start is reported to whoever waits on it and replaced next time.
import { pdfjs } from "react-pdf";

const WORKER_URL = new URL("pdfjs-dist/build/pdf.worker.min.mjs", import.meta.url);

type FailureListener = (error: Error) => void;

let current: { worker: Worker; listeners: Set<FailureListener> } | null = null;

function startWorker(): { worker: Worker; listeners: Set<FailureListener> } {
  const worker = new Worker(WORKER_URL, { type: "module" });
  const started = { worker, listeners: new Set<FailureListener>() };
  worker.addEventListener("error", (event) => {
    event.preventDefault();
    const error = new Error(event.message || "The PDF worker could not start.");
    console.warn("pdf worker failed", error.message);
    worker.terminate();
    if (current === started) {
      current = null;
      pdfjs.GlobalWorkerOptions.workerPort = null;
    }
    for (const listener of started.listeners) listener(error);
  });
  return started;
}

/**
 * Makes sure pdf.js has a live worker and calls `onFailure` if that worker dies; answers
 * the unsubscription. A worker that cannot even be created fails at once.
 */
export function watchPdfWorker(onFailure: FailureListener): () => void {
  try {
    if (!current) {
      current = startWorker();
      pdfjs.GlobalWorkerOptions.workerPort = current.worker;
    }
  } catch (error) {
    onFailure(error instanceof Error ? error : new Error(String(error)));
    return () => {};
  }
  const { listeners } = current;
  listeners.add(onFailure);
  return () => listeners.delete(onFailure);
}
