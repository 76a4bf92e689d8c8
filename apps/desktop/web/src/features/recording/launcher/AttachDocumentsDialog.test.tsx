// The dialog before a recording lists the PDFs of the shared document store, read afresh
// from the stand-in each time it opens.
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../../local-backend/src";
import { useStandIn } from "../../../../tests/unit/standin";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c4", email: "pick@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;

beforeAll(async () => {
  standIn = await useStandIn();
});
afterEach(cleanup);

const doc = (id: string, format: string, created_at: string) => ({
  id,
  owner_id: USER.id,
  name: id,
  format,
  size_bytes: 4096,
  state: "analyzed",
  storage_path: `${USER.id}/${id}.${format}`,
  created_at,
});

describe("AttachDocumentsDialog", () => {
  it("lists the store's PDFs newest first, and keeps the store current", async () => {
    standIn.reset({
      users: [USER],
      tables: {
        documents: [doc("Old NDA", "pdf", "2026-01-01T00:00:00Z"), doc("Brief", "docx", "2026-01-02T00:00:00Z"), doc("New NDA", "pdf", "2026-01-03T00:00:00Z")],
      },
      ownerColumns: { documents: "owner_id" },
    });
    const { useAuthStore } = await import("../../../stores/authStore");
    await useAuthStore.getState().init();
    await useAuthStore.getState().signIn({ email: USER.email, password: USER.password });
    const { AttachDocumentsDialog } = await import("..");
    const { useDocumentStore } = await import("../../documents");

    render(<AttachDocumentsDialog open onOpenChange={() => {}} onConfirm={() => {}} busy={false} />);
    await screen.findByText("New NDA");
    const names = screen.getAllByText(/NDA|Brief/).map((element) => element.textContent);
    expect(names).toEqual(["New NDA", "Old NDA"]);
    expect(screen.getAllByText("4 KB")).toHaveLength(2);
    expect(useDocumentStore.getState().documents.map((document) => document.id)).toEqual(["New NDA", "Brief", "Old NDA"]);
  });
});
