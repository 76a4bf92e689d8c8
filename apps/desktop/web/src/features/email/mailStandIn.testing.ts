// Set-up shared by the e-mail tests that talk to the backend stand-in.
import { Blob as NodeBlob } from "node:buffer";
import { vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

/** A fresh stand-in with the session store listening; call in `beforeAll`, then import the modules. */
export async function useMailStandIn(): Promise<BackendStandIn> {
  const standIn = await useStandIn();
  // The page's fetch takes the blob a send is made of; jsdom's own Blob it cannot read.
  vi.stubGlobal("Blob", NodeBlob);
  const { useAuthStore } = await import("../../stores/authStore");
  await useAuthStore.getState().init();
  return standIn;
}
