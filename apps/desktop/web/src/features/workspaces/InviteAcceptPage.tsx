// The page an invitation link opens. Joining a workspace shares the user's view with its
// members, so the page shows which workspace and role the invitation offers and joins
// only when the signed-in user asks it to.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Link, useParams } from "react-router";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { useAuthStore } from "../../stores/authStore";
import { BrandMark, Button, Card, CardContent, ReadFailure, Spinner } from "../../ui";
import { useWorkspaceStore } from "./workspaceStore";
import { acceptWorkspaceInvite, previewWorkspaceInvite } from "./workspaceApi";
import type { InviteAccepted } from "./types";

function InviteFrame({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="flex min-h-screen w-full items-center justify-center bg-background px-4 py-10 text-foreground">
      <div className="flex w-full max-w-[440px] flex-col items-center gap-5">
        <BrandMark size={44} />
        <h1 className="text-center text-2xl font-semibold">{title}</h1>
        {children && (
          <Card className="w-full">
            <CardContent className="flex flex-col gap-3 p-6 text-sm">{children}</CardContent>
          </Card>
        )}
      </div>
    </div>
  );
}

function Checking() {
  return (
    <InviteFrame title="Checking your invite…">
      <Spinner className="mx-auto" />
    </InviteFrame>
  );
}

/** " as a member." / "." for the owner role. */
function asRole(role: string | null | undefined): string {
  return role && role !== "owner" ? ` as a ${role}.` : ".";
}

/**
 * After joining, the joined workspace becomes the active one, so that "Open workspace"
 * shows the team the user has just joined.
 */
async function activateJoinedWorkspace(): Promise<void> {
  const store = useWorkspaceStore.getState();
  const before = new Set(store.workspaces.map((workspace) => workspace.id));
  await store.load(true);
  const joined = useWorkspaceStore.getState().workspaces.find((workspace) => !before.has(workspace.id));
  if (joined) useWorkspaceStore.getState().setActive(joined.id);
}

type Acceptance = { state: "idle" } | { state: "running" } | { state: "done"; reply: InviteAccepted } | { state: "failed"; message: string };

export function InviteAcceptPage() {
  const { token } = useParams();
  const isInitialized = useAuthStore((state) => state.isInitialized);
  const user = useAuthStore((state) => state.user);
  const [offer, setOffer] = useState<InviteAccepted | null>(null);
  const [offerRead, setOfferRead] = useState(false);
  const [offerError, setOfferError] = useState<string | null>(null);
  const [offerAttempt, setOfferAttempt] = useState(0);
  const [acceptance, setAcceptance] = useState<Acceptance>({ state: "idle" });
  const accepting = useRef(false);
  const userId = user?.id ?? null;
  // Another invitation link opens this same page: it starts afresh, and whatever the
  // previous invitation still answers is dropped.
  const answers = useAnswerGuard(token);

  useEffect(() => {
    accepting.current = false;
    setOffer(null);
    setAcceptance({ state: "idle" });
  }, [token]);

  useEffect(() => {
    if (!token || !userId) return;
    let live = true;
    setOfferRead(false);
    setOfferError(null);
    previewWorkspaceInvite(token)
      .then((reply) => live && setOffer(reply))
      // Without a readable offer the page still lets the user try to join; the backend decides.
      .catch((error: unknown) => live && setOfferError(error instanceof Error ? error.message : String(error)))
      .finally(() => live && setOfferRead(true));
    return () => {
      live = false;
    };
  }, [token, userId, offerAttempt]);

  async function join() {
    if (!token || accepting.current) return;
    accepting.current = true;
    const current = answers.owner();
    setAcceptance({ state: "running" });
    try {
      const reply = await acceptWorkspaceInvite(token);
      await activateJoinedWorkspace().catch(() => undefined);
      if (current()) setAcceptance({ state: "done", reply });
    } catch (error) {
      if (!current()) return;
      setAcceptance({ state: "failed", message: error instanceof Error && error.message ? error.message : "Couldn't accept this invite." });
    }
  }

  if (!token) {
    return (
      <InviteFrame title="Invalid invite link">
        <p className="text-muted">This link is missing its invite token. Ask whoever invited you to resend it.</p>
        <Button asChild>
          <Link to="/sign-in">Go to sign in</Link>
        </Button>
      </InviteFrame>
    );
  }
  if (!isInitialized || acceptance.state === "running") return <Checking />;

  if (!user) {
    const back = encodeURIComponent(`/invite/${token}`);
    return (
      <InviteFrame title="You're invited to a workspace">
        <p>Sign in (or create your account) to accept this invitation.</p>
        <p className="text-muted">Use the email address the invite was sent to.</p>
        <Button asChild>
          <Link to={`/sign-in?redirect=${back}`}>Sign in to accept </Link>
        </Button>
        <Button variant="outline" asChild>
          <Link to="/sign-up">Create an account</Link>
        </Button>
      </InviteFrame>
    );
  }

  if (acceptance.state === "failed") {
    return (
      <InviteFrame title="Couldn't accept the invite">
        <p className="text-muted">{acceptance.message}</p>
        <Button asChild>
          <Link to="/">Go to Velmor</Link>
        </Button>
      </InviteFrame>
    );
  }

  if (acceptance.state === "done") {
    const { reply } = acceptance;
    return (
      <InviteFrame title="You're in">
        <p>
          {reply.already_member ? "You're already a member of " : "You've joined "}
          <strong>{reply.workspace_name || "the workspace"}</strong>
          {asRole(reply.role)}
        </p>
        <Button asChild>
          <Link to="/workspace">Open workspace </Link>
        </Button>
      </InviteFrame>
    );
  }

  if (!offerRead) return <Checking />;
  const name = offer?.workspace_name || "a workspace";
  return (
    <InviteFrame title="Join this workspace?">
      <p data-testid="invite-offer">
        You're invited to join <strong>{name}</strong>
        {offer?.role ? (
          <>
            {" "}
            as {offer.role === "admin" ? "an" : "a"} <strong>{offer.role}</strong>.
          </>
        ) : (
          "."
        )}
      </p>
      <p className="text-muted">
        Its members will share its accounts, brain and documents with you, and you with them. Signed in as {user.email}.
      </p>
      {offer?.already_member && <p className="text-muted">You're already a member of this workspace.</p>}
      {offerError && (
        <ReadFailure compact title="Couldn't read this invite" reason={offerError} retry={() => setOfferAttempt((count) => count + 1)} />
      )}
      <Button onClick={() => void join()}>Join workspace</Button>
      <Button variant="outline" asChild>
        <Link to="/">Not now</Link>
      </Button>
    </InviteFrame>
  );
}
