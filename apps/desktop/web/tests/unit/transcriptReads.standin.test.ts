// A meeting's transcript is read whole wherever it is shown, also from a backend that
// answers only so many rows a request (a hosted one answers a thousand at most).
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000c7", email: "ada@example.com", password: "correct horse battery" };
const MEETING = "m-long";
const ROWS_PER_REQUEST = 2;
// Stored out of order: each reader answers them by chunk index.
const CHUNKS = [3, 0, 4, 1, 2].map((index) => ({
  id: `t-${index}`,
  meeting_id: MEETING,
  owner_id: ADA.id,
  chunk_index: index,
  start_ms: index * 1_000,
  end_ms: index * 1_000 + 900,
  text: `Line ${index}.`,
  source: "mic",
  speaker_label: "Ada",
}));
const IN_ORDER = ["Line 0.", "Line 1.", "Line 2.", "Line 3.", "Line 4."];

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;

beforeAll(async () => {
  standIn = await useStandIn();
  ({ BackendClient: client } = await import("../../src/backend/client"));
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    users: [ADA],
    anyTable: true,
    maxRows: ROWS_PER_REQUEST,
    tables: {
      profiles: [{ id: ADA.id, email: ADA.email }],
      meetings: [{ id: MEETING, owner_id: ADA.id, title: "Quarterly review", status: "completed" }],
      transcripts: CHUNKS,
      meeting_shares: [{ id: "s-1", meeting_id: MEETING, owner_id: ADA.id, scope_transcript: true, scope_summary: false }],
    },
  });
  await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
});

describe("a transcript longer than one request answers", () => {
  it.each([
    ["the review page", async () => (await import("../../src/features/meeting-detail/detailBackend")).loadChunks(MEETING)],
    ["the live page and the saver", async () => (await import("../../src/features/recording/recordingBackend")).loadTranscriptRows(MEETING)],
    ["a shared meeting", async () => (await (await import("../../src/features/sharing/sharedMeeting")).readSharedMeeting("s-1"))?.chunks ?? []],
  ])("is read whole, in chunk order, for %s", async (_reader, read) => {
    const rows = (await read()) as { text: string }[];
    expect(rows.map((row) => row.text)).toEqual(IN_ORDER);
  });

  it("fails with the backend's reason when a later page fails", async () => {
    const { readAllRows } = await import("../../src/backend/allRows");
    const pages = [{ data: [1, 2], error: null }, { data: null, error: { message: "the database is restarting" } }];
    await expect(readAllRows(async () => pages.shift() ?? { data: [], error: null })).rejects.toThrow("the database is restarting");
  });
});
