// Deployment values, fixed when the interface is built (see the build's VITE_* variables).

function setting(value: string | undefined): string {
  return (value ?? "").trim();
}

/** The backend project's base URL. */
export function backendUrl(): string {
  return setting(import.meta.env.VITE_BACKEND_URL).replace(/\/+$/, "");
}

/** The backend project's public (anonymous) client key. */
export function backendAnonKey(): string {
  return setting(import.meta.env.VITE_BACKEND_ANON_KEY);
}

/** The public web origin for links people open in a browser (invitations, e-mail links). */
export function publicWebOrigin(): string {
  return setting(import.meta.env.VITE_PUBLIC_WEB_ORIGIN).replace(/\/+$/, "");
}
