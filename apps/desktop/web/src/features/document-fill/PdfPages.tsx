// One page of a PDF at a time, drawn by pdf.js in its worker, with its text and form layers.
import { useEffect } from "react";
import { Document, Page } from "react-pdf";
import "react-pdf/dist/Page/AnnotationLayer.css";
import "react-pdf/dist/Page/TextLayer.css";
import { watchPdfWorker } from "./pdfWorker";

export const PDF_PAGE_WIDTH_PX = 720;

export interface PdfPagesProps {
  url: string;
  page: number;
  onPageCount: (count: number) => void;
  /** The document or a page could not be loaded or drawn, or the worker died. */
  onFailure: (error: Error) => void;
}

export function PdfPages({ url, page, onPageCount, onFailure }: PdfPagesProps) {
  useEffect(() => watchPdfWorker(onFailure), [onFailure]);
  return (
    <Document
      file={url}
      suspense={false}
      loading={<p className="p-6 text-sm text-muted">Loading the filled form…</p>}
      error={null}
      onLoadSuccess={(document) => onPageCount(document.numPages)}
      onLoadError={onFailure}
      onSourceError={onFailure}
    >
      <Page
        pageNumber={page}
        width={PDF_PAGE_WIDTH_PX}
        suspense={false}
        renderTextLayer
        renderAnnotationLayer
        loading={<p className="p-6 text-sm text-muted">Rendering…</p>}
        error={null}
        onLoadError={onFailure}
        onRenderError={onFailure}
      />
    </Document>
  );
}
