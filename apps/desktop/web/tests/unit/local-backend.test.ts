// @vitest-environment node
// The persistent local backend of `make run`, through the real backend client: sign-up,
// the personal workspace, the procedures the frame needs, the functions it answers, and
// data that outlives a restart.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import WebSocket from "ws";
import { localAnonKey, startLocalBackend, type LocalBackend } from "../../../../local-backend/src/local";

const dir = mkdtempSync(join(tmpdir(), "velmor-local-backend-"));
const dataFile = join(dir, "velmor", "local-backend.json");
const NEWCOMER = { email: "new@example.com", password: "a long enough password" };
let backend: LocalBackend;

function clientOf(backend: LocalBackend): SupabaseClient {
  return createClient(backend.standIn.url, localAnonKey(dataFile), {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
}

beforeAll(async () => {
  backend = await startLocalBackend({ dataFile, port: 0, env: {}, log: () => {} });
});

afterAll(async () => {
  await backend.stop();
  rmSync(dir, { recursive: true, force: true });
});

it("signs a newcomer up and in at once, with a profile and a personal workspace", async () => {
  const client = clientOf(backend);
  const signedUp = await client.auth.signUp({ ...NEWCOMER, options: { data: { full_name: "Nia Newcomer" } } });
  expect(signedUp.error).toBeNull();
  expect(signedUp.data.session).not.toBeNull();
  const userId = signedUp.data.user!.id;

  const profile = await client.from("profiles").select("email, full_name").eq("id", userId).single();
  expect(profile.data).toEqual({ email: NEWCOMER.email, full_name: "Nia Newcomer" });
  const memberships = await client.from("workspace_members").select("role, workspaces(name, owner_id)").eq("user_id", userId);
  expect(memberships.data).toEqual([{ role: "owner", workspaces: { name: "Personal", owner_id: userId } }]);

  const team = await client.rpc("create_workspace", { p_name: "  Team  " });
  expect(team.data).toMatch(/^[0-9a-f-]{36}$/);
  expect((await client.rpc("create_workspace", { p_name: " " })).error?.message).toBe("Workspace name can't be empty.");
  const roster = await client.rpc("workspace_roster", { p_workspace_id: team.data });
  expect(roster.data).toEqual([
    { user_id: userId, role: "owner", joined_at: expect.any(String), full_name: "Nia Newcomer", email: NEWCOMER.email },
  ]);

  // A recording the application left behind is closed; the one it records now is spared.
  await client.from("meetings").insert([
    { id: "m-left", title: "Left", status: "recording" },
    { id: "m-now", title: "Now", status: "recording" },
  ]);
  expect((await client.rpc("reap_stale_recordings", { p_exclude_meeting_id: "m-now" })).data).toBe(1);
  const statuses = await client.from("meetings").select("id, status").order("id");
  expect(statuses.data).toEqual([
    { id: "m-left", status: "completed" },
    { id: "m-now", status: "recording" },
  ]);
  const audit = { p_action: "meeting.discard", p_target_type: "meeting", p_target_id: "m-now", p_metadata: { reason: "no_active_capture" } };
  expect((await client.rpc("log_audit", { ...audit, p_actor_user_id: userId })).error).toBeNull();
  expect((await client.rpc("log_audit", { ...audit, p_actor_user_id: "someone-else" })).error?.code).toBe("42501");
});

it("answers the speech key from the environment, and no other function", async () => {
  const client = clientOf(backend);
  await client.auth.signInWithPassword(NEWCOMER);
  const withoutKey = await client.functions.invoke("deepgram-token", { body: {} });
  expect(await withoutKey.error?.context.json()).toEqual({
    error: { message: "The local backend has no speech-to-text key: set DEEPGRAM_API_KEY before `make run`." },
  });
  const other = await client.functions.invoke("summarize-meeting", { body: {} });
  expect(other.error?.context.status).toBe(501);
  expect(await other.error?.context.json()).toEqual({ error: { message: "summarize-meeting is not available in the local backend" } });

  const keyed = await startLocalBackend({ dataFile: join(dir, "other.json"), port: 0, env: { DEEPGRAM_API_KEY: "dg-secret" }, log: () => {} });
  try {
    const keyedClient = createClient(keyed.standIn.url, keyed.standIn.anonKey, {
      auth: { persistSession: false },
      realtime: { transport: WebSocket as never },
    });
    await keyedClient.auth.signUp({ email: "k@example.com", password: "a long enough password" });
    expect((await keyedClient.functions.invoke("deepgram-token", { body: {} })).data).toEqual({ key: "dg-secret" });
  } finally {
    await keyed.stop();
  }
});

it("keeps accounts, sessions and rows in its data file across a restart, readable by its user only", async () => {
  const client = clientOf(backend);
  const { data } = await client.auth.signInWithPassword(NEWCOMER);
  await backend.stop();
  expect(statSync(dataFile).mode & 0o777).toBe(0o600);

  backend = await startLocalBackend({ dataFile, port: 0, env: {}, log: () => {} });
  const again = clientOf(backend);
  const refreshed = await again.auth.refreshSession({ refresh_token: data.session!.refresh_token });
  expect(refreshed.error).toBeNull();
  expect((await again.from("meetings").select("id").order("id")).data).toEqual([{ id: "m-left" }, { id: "m-now" }]);
  expect((await clientOf(backend).from("meetings").select("id")).data).toEqual([]);
});
