// Team workspaces in Chromium against the local backend's own workspace rules: an owner
// invites a teammate from the people page; the teammate opens the link, signs in, sees
// which workspace and role the invitation offers, joins on their click, and sees the team.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startLocalBackend, type LocalBackend } from "../../../../local-backend/src/local";
import { createWorkspace } from "../../../../local-backend/src/local/procedures";
import { LOCAL_SCHEMA } from "../../../../local-backend/src/local/schema";
import { PASSWORD, acceptedDocuments, useBrowser } from "./harness";

const { openPage, waitForPath, signIn } = useBrowser();
const OLGA = { email: "olga@example.com", name: "Olga Owner" };
const NAT = { email: "nat@example.com", name: "Nat Newcomer" };
const SERVICE = { kind: "service" } as const;

const dataDir = mkdtempSync(join(tmpdir(), "velmor-workspaces-"));
let backend: LocalBackend;

beforeAll(async () => {
  backend = await startLocalBackend({ dataFile: join(dataDir, "backend.json"), port: 0, log: () => {} });
  const db = backend.standIn.db;
  // Both have passed the account gates: this is about teams.
  backend.standIn.auth.reset({ ...LOCAL_SCHEMA.auth, skipSecondStep: true });
  for (const user of [OLGA, NAT]) {
    const id = backend.standIn.addUser({ email: user.email, password: PASSWORD, user_metadata: { full_name: user.name } });
    db.update("profiles", SERVICE, (row) => row.id === id, { onboarding_completed_at: "2026-01-05T09:00:00Z" });
    db.insert("legal_acceptances", SERVICE, acceptedDocuments(id));
    if (user === OLGA) createWorkspace(db, id, "Acme");
  }
});

afterAll(async () => {
  await backend?.stop();
  rmSync(dataDir, { recursive: true, force: true });
});

/** A page on the local backend, at `path`. */
async function openOnBackend(path: string): Promise<Page> {
  const { page } = await openPage("/sign-in");
  await page.evaluate(
    (test) => localStorage.setItem("velmor.test_backend", JSON.stringify(test)),
    { url: backend.standIn.url, anonKey: backend.standIn.anonKey },
  );
  await page.goto(new URL(path, page.url()).toString());
  return page;
}

it("a teammate opens an invitation, sees the workspace and role, joins on their click and sees the team", async () => {
  // The owner switches to the team lens and invites Nat from the people page.
  const owner = await openOnBackend("/sign-in");
  await signIn(owner, OLGA.email);
  await waitForPath(owner, "/");
  await owner.getByRole("radio", { name: "Team" }).click();
  await waitForPath(owner, "/workspace");
  await owner.getByTestId("team-switcher").getByText("Acme").waitFor();
  await owner.getByText("Active members").waitFor();
  await owner.screenshot({ path: "/tmp/workspace-dashboard.png" });
  await owner.getByRole("link", { name: "Invite people" }).first().click();
  await waitForPath(owner, "/workspace/people");
  await owner.getByLabel("Email addresses").fill(NAT.email);
  await owner.getByRole("button", { name: "Send invite" }).click();
  // The local backend sends no e-mail: the owner is told to share the link.
  await owner.getByText("1 invite created").waitFor();
  await owner.getByTestId("pending-invite").getByText(NAT.email).waitFor();
  await owner.screenshot({ path: "/tmp/workspace-people.png" });
  await owner.getByText("Everyone currently in Acme.").scrollIntoViewIfNeeded();
  await owner.screenshot({ path: "/tmp/workspace-members.png" });
  await owner.getByRole("link", { name: "Settings" }).click();
  await owner.getByText("Workspace policy").waitFor();
  await owner.screenshot({ path: "/tmp/workspace-settings.png" });

  const [invite] = backend.standIn.db.rows("workspace_invites");
  expect(invite).toMatchObject({ email: NAT.email, role: "member", accepted_at: null });

  // Nat opens the link signed out, signs in, and comes back to the invitation.
  const teammate = await openOnBackend(`/invite/${invite.token}`);
  await teammate.getByText("You're invited to a workspace").waitFor();
  await teammate.getByRole("link", { name: "Sign in to accept" }).click();
  await signIn(teammate, NAT.email);
  await waitForPath(teammate, `/invite/${invite.token}`);
  const offer = teammate.getByTestId("invite-offer");
  await offer.waitFor();
  expect(await offer.textContent()).toBe("You're invited to join Acme as a member.");
  await teammate.screenshot({ path: "/tmp/workspace-invite.png" });
  const natId = backend.standIn.db.rows("profiles").find((row) => row.email === NAT.email)!.id;
  const isMember = () => backend.standIn.db.rows("workspace_members").some((row) => row.user_id === natId && row.role === "member");
  expect(isMember()).toBe(false);

  await teammate.getByRole("button", { name: "Join workspace" }).click();
  await teammate.getByText("You're in").waitFor();
  expect(isMember()).toBe(true);
  await teammate.getByRole("link", { name: "Open workspace" }).click();
  await waitForPath(teammate, "/workspace");
  await teammate.getByRole("heading", { name: "Team dashboard" }).waitFor();
  await teammate.getByText("Acme", { exact: true }).first().waitFor();
  await teammate.getByTestId("team-member").filter({ hasText: OLGA.name }).waitFor();
  await teammate.getByTestId("team-member").filter({ hasText: NAT.name }).waitFor();
  await teammate.getByText("Team activity").scrollIntoViewIfNeeded();
  await teammate.screenshot({ path: "/tmp/workspace-teammate.png" });
});
