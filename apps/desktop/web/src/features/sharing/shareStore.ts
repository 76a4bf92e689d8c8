// The signed-in user's shares: those they made (outgoing) and those made for them (incoming).
import { create } from "zustand";
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { parseFunctionError } from "../../backend/functions";
import { answerGuard } from "../../lib/lateAnswers";
import type { MeetingShare } from "./shareText";

export interface CreateShareInput {
  meetingId: string;
  recipientEmail: string;
  scopeSummary: boolean;
  scopeTranscript: boolean;
  message?: string;
  expiresAt: Date | null;
}

export interface CreateShareResult {
  share: MeetingShare;
  emailSent: boolean;
  emailError: string | null;
}

interface ShareState {
  outgoing: MeetingShare[];
  incoming: MeetingShare[];
  isLoading: boolean;
  lastError: string | null;
  /** A load answered the lists shown (false from the start and after a clear). */
  loaded: boolean;
  loadShares: () => Promise<void>;
  createShare: (input: CreateShareInput) => Promise<CreateShareResult>;
  revokeOutgoing: (shareId: string) => Promise<void>;
  recordIncomingView: (shareId: string) => Promise<void>;
  upsertOutgoing: (share: MeetingShare) => void;
  upsertIncoming: (share: MeetingShare) => void;
  clear: () => void;
}

/** Why a share whose access would already have ended is not made. */
export const PAST_EXPIRY = "That expiry has already passed. Pick a later day, or no expiry.";

export function expiryHasPassed(expiresAt: Date | null | undefined, now = Date.now()): boolean {
  return expiresAt != null && expiresAt.getTime() <= now;
}

function upsert(list: MeetingShare[], share: MeetingShare): MeetingShare[] {
  return list.some((s) => s.id === share.id) ? list.map((s) => (s.id === share.id ? share : s)) : [share, ...list];
}

async function currentUser(): Promise<{ id: string; email: string }> {
  const { data, error } = await BackendClient.auth.getUser();
  if (error || !data.user) throw new Error(errorMessage(error, "Not signed in"));
  return { id: data.user.id, email: (data.user.email ?? "").trim().toLowerCase() };
}

/** Every share the user may read, newest first, however many one request answers. */
function readAll(): Promise<MeetingShare[]> {
  return readAllRows<MeetingShare>((from, to) =>
    BackendClient.from("meeting_shares")
      .select("*")
      .order("created_at", { ascending: false })
      .order("id", { ascending: true })
      .range(from, to),
  );
}

async function readLists(): Promise<{ outgoing: MeetingShare[]; incoming: MeetingShare[] }> {
  try {
    const [user, rows] = await Promise.all([currentUser(), readAll()]);
    return {
      outgoing: rows.filter((s) => s.owner_id === user.id),
      incoming: rows.filter(
        (s) =>
          s.owner_id !== user.id &&
          (s.recipient_user_id === user.id || (!!user.email && s.recipient_email?.trim().toLowerCase() === user.email)),
      ),
    };
  } catch (error) {
    throw new Error(`Couldn't load shares: ${errorMessage(error)}`);
  }
}

/** The lists belong to the user signed in when they were read: `clear` voids every read still running. */
const answers = answerGuard();

export const useShareStore = create<ShareState>((set, get) => ({
  outgoing: [],
  incoming: [],
  isLoading: false,
  lastError: null,
  loaded: false,

  loadShares: async () => {
    const current = answers.latest();
    set({ isLoading: true, lastError: null });
    try {
      const lists = await readLists();
      if (current()) set({ ...lists, isLoading: false, loaded: true });
    } catch (error) {
      if (current()) set({ isLoading: false, lastError: errorMessage(error) });
    }
  },

  createShare: async (input) => {
    if (expiryHasPassed(input.expiresAt)) throw new Error(`Couldn't create share: ${PAST_EXPIRY}`);
    const current = answers.owner();
    const message = input.message?.trim() || null;
    const { data, error } = await BackendClient.functions.invoke("share-create", {
      body: {
        meeting_id: input.meetingId,
        recipient_email: input.recipientEmail.trim().toLowerCase(),
        scope_summary: input.scopeSummary,
        scope_transcript: input.scopeTranscript,
        message,
        expires_at: input.expiresAt ? input.expiresAt.toISOString() : null,
      },
    });
    if (error) throw new Error(`Couldn't create share: ${(await parseFunctionError(error)).message}`);
    const reply = (data ?? {}) as { share?: MeetingShare; email_sent?: unknown; email_error?: unknown };
    if (!reply.share || typeof reply.share !== "object") throw new Error("Couldn't create share: unknown error");
    if (current()) get().upsertOutgoing(reply.share);
    return {
      share: reply.share,
      emailSent: reply.email_sent === true,
      emailError: typeof reply.email_error === "string" ? reply.email_error : null,
    };
  },

  revokeOutgoing: async (shareId) => {
    const current = answers.owner();
    const { data, error } = await BackendClient.from("meeting_shares")
      .update({ status: "revoked", revoked_at: new Date().toISOString() })
      .eq("id", shareId)
      .select("*")
      .single();
    if (error || !data) throw new Error(`Couldn't revoke: ${errorMessage(error)}`);
    if (current()) get().upsertOutgoing(data as MeetingShare);
  },

  recordIncomingView: async (shareId) => {
    const current = answers.owner();
    const { error } = await BackendClient.functions.invoke("share-mark-viewed", { body: { share_id: shareId } });
    if (error) console.warn("share-mark-viewed failed", error);
    try {
      const { incoming } = await readLists();
      if (current()) set({ incoming });
    } catch (readError) {
      console.warn(errorMessage(readError));
    }
  },

  upsertOutgoing: (share) => set((state) => ({ outgoing: upsert(state.outgoing, share) })),
  upsertIncoming: (share) => set((state) => ({ incoming: upsert(state.incoming, share) })),
  clear: () => {
    answers.reset();
    set({ outgoing: [], incoming: [], isLoading: false, lastError: null, loaded: false });
  },
}));
