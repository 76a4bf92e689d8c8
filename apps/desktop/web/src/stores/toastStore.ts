import { create } from "zustand";
import { reportToast } from "../lib/crashReporting";

export type ToastVariant = "info" | "success" | "warning" | "error";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  id: string;
  title: string;
  description?: string;
  variant: ToastVariant;
  /** Milliseconds on screen; 0 keeps the toast until it is dismissed. */
  duration: number;
  action?: ToastAction;
  createdAt: number;
}

export type ToastInput = Omit<Toast, "id" | "createdAt" | "duration"> & { duration?: number };

export const DEFAULT_TOAST_DURATION_MS = 4000;

function newToastId(): string {
  const suffix = Math.random().toString(36).slice(2, 6).padEnd(4, "0");
  return `tst_${Date.now()}_${suffix}`;
}

interface ToastState {
  toasts: Toast[];
  push: (input: ToastInput) => string;
  dismiss: (id: string) => void;
  clear: () => void;
}

export const useToastStore = create<ToastState>((set, get) => ({
  toasts: [],
  push: (input) => {
    const toast: Toast = {
      ...input,
      duration: input.duration ?? DEFAULT_TOAST_DURATION_MS,
      id: newToastId(),
      createdAt: Date.now(),
    };
    set((state) => ({ toasts: [...state.toasts, toast] }));
    if (toast.variant === "error" || toast.variant === "warning") reportToast(toast);
    if (toast.duration > 0) setTimeout(() => get().dismiss(toast.id), toast.duration);
    return toast.id;
  },
  dismiss: (id) => set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) })),
  clear: () => set({ toasts: [] }),
}));

function pushVariant(variant: ToastVariant) {
  return (title: string, description?: string): string =>
    useToastStore.getState().push({ title, description, variant });
}

/** The short form every page uses to show a toast. */
export const Toasts = {
  info: pushVariant("info"),
  success: pushVariant("success"),
  warning: pushVariant("warning"),
  error: pushVariant("error"),
};
