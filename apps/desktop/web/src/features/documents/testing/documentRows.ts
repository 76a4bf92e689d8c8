// Document rows and a signed-in user for tests against the backend stand-in.
import { expect } from "vitest";
import type { Row } from "../../../../../../local-backend/src";

/** An analysed PDF template of `ownerId`, stored, without fields; `overrides` change any column. */
export function documentRow(ownerId: string, id: string, overrides: Row = {}): Row {
  return {
    id,
    owner_id: ownerId,
    name: id,
    format: "pdf",
    storage_path: `${ownerId}/${id}.pdf`,
    size_bytes: 20_480,
    state: "analyzed",
    usage: "fill",
    fields: [],
    questions: [],
    created_at: "2026-03-01T10:00:00.000Z",
    ...overrides,
  };
}

/** Signs the user in through the interface's own auth store (a reset stand-in ends every session). */
export async function signInAs(user: { email: string; password: string }): Promise<void> {
  const { useAuthStore } = await import("../../../stores/authStore");
  await useAuthStore.getState().init();
  expect((await useAuthStore.getState().signIn({ email: user.email, password: user.password })).ok).toBe(true);
}
