// @vitest-environment node
// The backend stand-in answers the real backend client as the hosted backend would, for
// each protocol the interface uses.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import WebSocket from "ws";
import type { BackendStandIn } from "../../../../local-backend/src";
import { StandInClient } from "../../../../local-backend/src/client";
import { totpCode } from "../../../../local-backend/src/totp";
import { useStandIn } from "./standin";

const ME = { id: "11111111-1111-4111-8111-111111111111", email: "me@example.com", password: "my long password" };
const OTHER = { id: "22222222-2222-4222-8222-222222222222", email: "other@example.com", password: "their long password" };

let standIn: BackendStandIn;
let client: SupabaseClient;

function newClient(): SupabaseClient {
  return createClient(standIn.url, standIn.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
}

beforeAll(async () => {
  standIn = await useStandIn();
});

beforeEach(async () => {
  standIn.reset({
    tables: {
      tasks: [
        { id: "t1", user_id: ME.id, title: "Write report", done: false, priority: 2, due: "2026-03-02" },
        { id: "t2", user_id: ME.id, title: "Call Bob", done: true, priority: 1, due: null },
        { id: "t3", user_id: ME.id, title: "review deck", done: false, priority: 3, due: "2026-03-01" },
        { id: "t9", user_id: OTHER.id, title: "Their task", done: false, priority: 1, due: null },
      ],
      settings: [],
      workspaces: [
        { id: "w1", name: "Mine", owner_id: ME.id },
        { id: "w2", name: "Theirs", owner_id: OTHER.id },
      ],
      workspace_members: [
        { id: "m1", workspace_id: "w1", user_id: ME.id, role: "owner" },
        { id: "m2", workspace_id: "w2", user_id: OTHER.id, role: "owner" },
      ],
      mfa_verified_sessions: [],
    },
    primaryKeys: { settings: ["user_id", "key"] },
    foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
    readOnly: ["mfa_verified_sessions"],
    defaults: { tasks: { created_at: "$now" } },
    ownerColumns: { tasks: "user_id", settings: "user_id", workspace_members: "user_id", mfa_verified_sessions: "user_id" },
    users: [ME, OTHER],
    buckets: { documents: {}, releases: { public: true } },
  });
  client = newClient();
  const { error } = await client.auth.signInWithPassword({ email: ME.email, password: ME.password });
  expect(error).toBeNull();
});

describe("tables", () => {
  it("selects the caller's rows with filters, order, limit and counts", async () => {
    const open = await client.from("tasks").select("id,title").eq("done", false).order("priority", { ascending: false });
    expect(open.data).toEqual([
      { id: "t3", title: "review deck" },
      { id: "t1", title: "Write report" },
    ]);

    const mixed = await client
      .from("tasks")
      .select("id", { count: "exact" })
      .or("priority.eq.1,title.ilike.*REPORT*")
      .order("id")
      .limit(1);
    expect(mixed.data).toEqual([{ id: "t1" }]);
    expect(mixed.count).toBe(2);

    const undated = await client.from("tasks").select("id").is("due", null);
    expect(undated.data).toEqual([{ id: "t2" }]);
    const chosen = await client.from("tasks").select("id").in("id", ["t1", "t9"]);
    expect(chosen.data).toEqual([{ id: "t1" }]);
    const byDue = await client.from("tasks").select("id").order("due", { ascending: true, nullsFirst: false });
    expect(byDue.data?.map((row) => row.id)).toEqual(["t3", "t1", "t2"]);
  });

  it("answers single rows, and says when there is not exactly one", async () => {
    const one = await client.from("tasks").select("title").eq("id", "t2").single();
    expect(one.data).toEqual({ title: "Call Bob" });
    const none = await client.from("tasks").select("*").eq("id", "t9").single();
    expect(none.error?.code).toBe("PGRST116");
    const maybe = await client.from("tasks").select("*").eq("id", "t9").maybeSingle();
    expect(maybe).toMatchObject({ data: null, error: null });
  });

  it("inserts, upserts, updates and deletes, returning the rows", async () => {
    const inserted = await client.from("tasks").insert({ user_id: ME.id, title: "New", done: false }).select().single();
    expect(inserted.data).toMatchObject({ user_id: ME.id, title: "New" });
    expect(inserted.data.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(inserted.data.created_at).toMatch(/^\d{4}-/);

    await client.from("settings").upsert({ user_id: ME.id, key: "theme", value: "dark" });
    const upserted = await client
      .from("settings")
      .upsert({ user_id: ME.id, key: "theme", value: "light" }, { onConflict: "user_id,key" })
      .select();
    expect(upserted.data).toEqual([{ user_id: ME.id, key: "theme", value: "light" }]);
    expect(standIn.db.rows("settings")).toHaveLength(1);

    const updated = await client.from("tasks").update({ done: true }).eq("done", false).select("id").order("id");
    expect(updated.data).toEqual([{ id: inserted.data.id }, { id: "t1" }, { id: "t3" }].sort((a, b) => (a.id < b.id ? -1 : 1)));
    const removed = await client.from("tasks").delete().eq("id", "t2").select("id");
    expect(removed.data).toEqual([{ id: "t2" }]);
    expect(standIn.db.rows("tasks").find((row) => row.id === "t9")?.done).toBe(false);
  });

  it("refuses duplicate keys, rows of another user, and unknown tables", async () => {
    const duplicate = await client.from("tasks").insert({ id: "t1", user_id: ME.id, title: "again" });
    expect(duplicate.error?.code).toBe("23505");
    const foreign = await client.from("tasks").insert({ user_id: OTHER.id, title: "sneaky" });
    expect(foreign.error?.code).toBe("42501");
    const unknown = await client.from("taks").select("*");
    expect(unknown.error?.code).toBe("PGRST205");
    const anonymous = await newClient().from("tasks").select("*");
    expect(anonymous.data).toEqual([]);
  });
});

describe("table rules", () => {
  it("embeds related rows both ways, only those the caller may see", async () => {
    const mine = await client.from("workspace_members").select("role, workspace:workspaces(id, name)");
    expect(mine.data).toEqual([{ role: "owner", workspace: { id: "w1", name: "Mine" } }]);
    const withMembers = await client.from("workspaces").select("name, workspace_members!inner(user_id)").order("id");
    expect(withMembers.data).toEqual([{ name: "Mine", workspace_members: [{ user_id: ME.id }] }]);
    const unrelated = await client.from("tasks").select("id, workspaces(id)");
    expect(unrelated.error?.code).toBe("PGRST200");
  });

  it("ranges, negations and read-only tables", async () => {
    const page = await client.from("tasks").select("id").neq("id", "t2").order("id").range(1, 1);
    expect(page.data).toEqual([{ id: "t3" }]);
    const between = await client.from("tasks").select("id").gte("priority", 2).lt("priority", 3);
    expect(between.data).toEqual([{ id: "t1" }]);
    const written = await client.from("mfa_verified_sessions").insert({ user_id: ME.id, session_id: "s" });
    expect(written.error).toMatchObject({ code: "42501", message: "permission denied for table mfa_verified_sessions" });
  });

  it("fails a table as scripted, e.g. one not deployed", async () => {
    standIn.db.failTable("settings", { status: 404, code: "42P01", message: 'relation "public.settings" does not exist', methods: ["GET"] });
    expect((await client.from("settings").select("*")).error?.code).toBe("42P01");
    expect((await client.from("settings").insert({ user_id: ME.id, key: "k" })).error).toBeNull();
    standIn.db.failTable("settings", null);
    expect((await client.from("settings").select("*")).data).toHaveLength(1);
  });
});

describe("procedures and functions", () => {
  it("answers scripted procedures and records their arguments", async () => {
    standIn.scriptProcedure("workspace_manager_overview", { json: { members: 3 } });
    const result = await client.rpc("workspace_manager_overview", { p_workspace_id: "w1" });
    expect(result.data).toEqual({ members: 3 });
    expect(standIn.procedures.calls[0]).toMatchObject({ name: "workspace_manager_overview", body: { p_workspace_id: "w1" }, userId: ME.id });
    const missing = await client.rpc("no_such_procedure");
    expect(missing.error?.code).toBe("PGRST202");
  });

  it("invokes functions with the user's token, in order of the script", async () => {
    standIn.scriptFunction("deepgram-token", [
      { status: 500, json: { error: { code: "upstream", message: "Speech service down" } } },
      { json: { key: "dg-key" } },
    ]);
    const failed = await client.functions.invoke("deepgram-token", { body: {} });
    expect(failed.error?.context.status).toBe(500);
    expect(await failed.error?.context.json()).toEqual({ error: { code: "upstream", message: "Speech service down" } });
    const ok = await client.functions.invoke("deepgram-token", { body: {} });
    expect(ok.data).toEqual({ key: "dg-key" });
    expect(standIn.functions.calls.map((call) => call.userId)).toEqual([ME.id, ME.id]);
  });
});

describe("function answers", () => {
  const post = (name: string) =>
    fetch(`${standIn.url}/functions/v1/${name}`, { method: "POST", headers: { apikey: standIn.anonKey }, body: "{}" });

  it("answers every error shape as scripted", async () => {
    const cases = [
      { script: { status: 400, json: { error: "plain message" } }, body: '{"error":"plain message"}' },
      { script: { status: 502, json: { error: { code: "x", message: "object message" } } }, body: '{"error":{"code":"x","message":"object message"}}' },
      { script: { status: 500, text: "gateway text" }, body: "gateway text" },
      { script: { status: 503, text: "" }, body: "" },
      { script: { status: 412, json: { error: { code: "precondition_failed", message: "reconnect" } } }, body: '{"error":{"code":"precondition_failed","message":"reconnect"}}' },
    ];
    for (const { script, body } of cases) {
      standIn.scriptFunction("f", script);
      const answer = await post("f");
      expect([answer.status, await answer.text()]).toEqual([script.status, body]);
    }
  });

  it("streams events in pieces, with headers the page may read", async () => {
    standIn.scriptFunction("meeting-assistant", {
      headers: { "x-request-id": "r1" },
      chunks: ['data: {"type":"a"}\n', '\ndata: [DONE]\n\n'],
      chunkDelayMs: 5,
    });
    const answer = await post("meeting-assistant");
    expect(answer.headers.get("content-type")).toBe("text/event-stream");
    expect(answer.headers.get("access-control-expose-headers")).toContain("x-request-id");
    expect(await answer.text()).toBe('data: {"type":"a"}\n\ndata: [DONE]\n\n');
  });
});

describe("two-step verification", () => {
  const claims = (token: string) => JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString());

  it("enrols an authenticator, verifies its code and raises the session to aal2", async () => {
    const enrolled = await client.auth.mfa.enroll({ factorType: "totp", friendlyName: "Authenticator app" });
    expect(enrolled.error).toBeNull();
    expect(enrolled.data?.totp.qr_code).toMatch(/^data:image\/svg\+xml;utf-8,<svg/);
    const factorId = enrolled.data!.id;
    const secret = enrolled.data!.totp.secret;
    expect((await client.auth.mfa.listFactors()).data).toMatchObject({ totp: [], all: [{ id: factorId, status: "unverified" }] });

    const challenge = await client.auth.mfa.challenge({ factorId });
    const wrong = await client.auth.mfa.verify({ factorId, challengeId: challenge.data!.id, code: "000000" === totpCode(secret) ? "111111" : "000000" });
    expect(wrong.error?.message).toBe("Invalid TOTP code entered");
    const verified = await client.auth.mfa.challengeAndVerify({ factorId, code: totpCode(secret) });
    expect(verified.error).toBeNull();

    const level = await client.auth.mfa.getAuthenticatorAssuranceLevel();
    expect(level.data).toMatchObject({ currentLevel: "aal2", nextLevel: "aal2" });
    const session = (await client.auth.getSession()).data.session!;
    expect(claims(session.access_token)).toMatchObject({ aal: "aal2", session_id: expect.any(String) });

    // A new sign-in starts at aal1 and must verify again; a verified factor leaves only at aal2.
    const fresh = newClient();
    await fresh.auth.signInWithPassword({ email: ME.email, password: ME.password });
    expect((await fresh.auth.mfa.getAuthenticatorAssuranceLevel()).data).toMatchObject({ currentLevel: "aal1", nextLevel: "aal2" });
    expect((await fresh.auth.mfa.unenroll({ factorId })).error?.message).toBe("AAL2 required to unenroll verified factor");
    expect((await client.auth.mfa.unenroll({ factorId })).error).toBeNull();
  });
});

describe("control routes", () => {
  it("answer only the holder of the control token", async () => {
    const outsider = await fetch(`${standIn.url}/__standin/tables/tasks`);
    expect(outsider.status).toBe(404);
    const rows = await new StandInClient(standIn.url, standIn.controlToken!).rows("tasks");
    expect(rows).toHaveLength(4);
  });
});

describe("storage", () => {
  it("uploads, lists, downloads, signs and removes objects", async () => {
    const bucket = client.storage.from("documents");
    const upload = await bucket.upload(`${ME.id}/notes.txt`, new Blob(["hello"], { type: "text/plain" }));
    expect(upload.error).toBeNull();
    const again = await bucket.upload(`${ME.id}/notes.txt`, new Blob(["x"]));
    expect(again.error).not.toBeNull();
    await bucket.upload(`${ME.id}/notes.txt`, new Blob(["hello again"], { type: "text/plain" }), { upsert: true });

    const listing = await bucket.list(ME.id);
    expect(listing.data?.map((entry) => entry.name)).toEqual(["notes.txt"]);
    const download = await bucket.download(`${ME.id}/notes.txt`);
    expect(await download.data?.text()).toBe("hello again");

    const signed = await bucket.createSignedUrl(`${ME.id}/notes.txt`, 60);
    const viaLink = await fetch(signed.data!.signedUrl);
    expect(await viaLink.text()).toBe("hello again");

    const removed = await bucket.remove([`${ME.id}/notes.txt`]);
    expect(removed.data).toHaveLength(1);
    expect((await bucket.list(ME.id)).data).toEqual([]);
  });

  it("serves public buckets without a session", async () => {
    await client.storage.from("releases").upload("latest.json", new Blob(['{"version":"0.3.37"}'], { type: "application/json" }));
    const url = newClient().storage.from("releases").getPublicUrl("latest.json").data.publicUrl;
    expect(await (await fetch(url)).json()).toEqual({ version: "0.3.37" });
    const privateUrl = client.storage.from("documents").getPublicUrl("x").data.publicUrl;
    expect((await fetch(privateUrl)).ok).toBe(false);
  });
});

describe("realtime", () => {
  it("delivers the changes of a table to a subscribed channel, only for rows the user may see", async () => {
    const changes: { eventType: string; id: unknown }[] = [];
    const channel = client
      .channel(`tasks:${ME.id}`)
      .on("postgres_changes", { event: "*", schema: "public", table: "tasks", filter: `user_id=eq.${ME.id}` }, (payload) =>
        changes.push({ eventType: payload.eventType, id: (payload.new as { id?: unknown }).id ?? (payload.old as { id?: unknown }).id }),
      );
    await new Promise<void>((resolve, reject) =>
      channel.subscribe((status, error) => {
        if (status === "SUBSCRIBED") resolve();
        else if (status !== "CLOSED") reject(error ?? new Error(status));
      }),
    );

    standIn.db.insert("tasks", { kind: "service" }, [{ id: "t9b", user_id: OTHER.id, title: "not mine" }]);
    await client.from("tasks").insert({ id: "t4", user_id: ME.id, title: "Fresh" });
    await client.from("tasks").update({ title: "Fresher" }).eq("id", "t4");
    await client.from("tasks").delete().eq("id", "t4");

    for (let i = 0; i < 200 && changes.length < 3; i++) await new Promise((resolve) => setTimeout(resolve, 10));
    expect(changes).toEqual([
      { eventType: "INSERT", id: "t4" },
      { eventType: "UPDATE", id: "t4" },
      { eventType: "DELETE", id: "t4" },
    ]);
    await client.removeChannel(channel);
  });
});
