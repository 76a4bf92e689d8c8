import { AlertTriangle, CheckCircle2, Info, X, XCircle } from "lucide-react";
import { mergeClasses } from "../../lib/mergeClasses";
import { useToastStore, type ToastVariant } from "../../stores/toastStore";

const ICONS: Record<ToastVariant, { icon: typeof Info; className: string }> = {
  info: { icon: Info, className: "text-accent" },
  success: { icon: CheckCircle2, className: "text-success" },
  warning: { icon: AlertTriangle, className: "text-warning" },
  error: { icon: XCircle, className: "text-danger" },
};

/** The toasts, bottom-right, newest last. */
export function ToastViewport() {
  const toasts = useToastStore((state) => state.toasts);
  const dismiss = useToastStore((state) => state.dismiss);
  return (
    <div className="pointer-events-none fixed bottom-4 right-4 z-[100] flex w-96 max-w-[calc(100vw-2rem)] flex-col gap-2">
      {toasts.map((toast) => {
        const { icon: Icon, className } = ICONS[toast.variant];
        return (
          <div
            key={toast.id}
            role={toast.variant === "error" ? "alert" : "status"}
            data-variant={toast.variant}
            className="pointer-events-auto flex items-start gap-3 rounded-lg border border-border bg-surface p-3 shadow-lg"
          >
            <Icon className={mergeClasses("mt-0.5 h-4 w-4 shrink-0", className)} aria-hidden />
            <div className="min-w-0 flex-1">
              <p className="text-sm font-medium">{toast.title}</p>
              {toast.description && <p className="mt-0.5 break-words text-sm text-muted">{toast.description}</p>}
              {toast.action && (
                <button
                  type="button"
                  className="mt-2 text-sm font-medium text-accent hover:underline"
                  onClick={() => {
                    toast.action?.onClick();
                    dismiss(toast.id);
                  }}
                >
                  {toast.action.label}
                </button>
              )}
            </div>
            <button
              type="button"
              aria-label="dismiss"
              className="text-muted hover:text-foreground"
              onClick={() => dismiss(toast.id)}
            >
              <X className="h-4 w-4" aria-hidden />
            </button>
          </div>
        );
      })}
    </div>
  );
}
