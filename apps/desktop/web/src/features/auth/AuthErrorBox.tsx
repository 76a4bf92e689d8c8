import type { ReactNode } from "react";

/** The red box under a form that shows what went wrong and what to do about it. */
export function AuthErrorBox({ message, children }: { message: string; children?: ReactNode }) {
  return (
    <div role="alert" className="flex flex-col gap-2 rounded-md border border-danger/40 bg-danger/10 p-3 text-sm text-danger">
      <p>{message}</p>
      {children}
    </div>
  );
}
