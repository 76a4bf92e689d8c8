// `IntegrationStore`: which connectors the signed-in user has connected, and their per-skill automatic-run
// settings; fetched once per user and page load by whoever needs it first.
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { answerGuard } from "../../lib/lateAnswers";
import { useAuthStore } from "../../stores/authStore";

interface IntegrationState {
  /** A load has finished, successfully or not. */
  loaded: boolean;
  loading: boolean;
  /** Why the last load failed; null once one succeeds. */
  loadError: string | null;
  /** The signed-in user the loaded data belongs to. */
  userId: string | null;
  connectedIds: string[];
  skillAutorun: Record<string, unknown>;
  load: (force?: boolean) => Promise<void>;
  reset: () => void;
}

const INITIAL = { loaded: false, loading: false, loadError: null, userId: null, connectedIds: [], skillAutorun: {} };

/** The non-empty strings of one column, or a failure. */
async function column(table: string, name: string): Promise<string[]> {
  const { data, error } = await BackendClient.from(table).select(name);
  if (error) throw new Error(error.message);
  return ((data ?? []) as unknown as Record<string, unknown>[])
    .map((row) => row[name])
    .filter((value): value is string => typeof value === "string" && value !== "");
}

async function skillAutorunOf(userId: string | null): Promise<Record<string, unknown>> {
  if (!userId) return {};
  const { data, error } = await BackendClient.from("profiles").select("skill_autorun").eq("id", userId).maybeSingle();
  if (error) throw new Error(error.message);
  const value = (data as { skill_autorun?: unknown } | null)?.skill_autorun;
  return value && typeof value === "object" ? (value as Record<string, unknown>) : {};
}

/** A load belongs to the user it was started for: `reset` (a change of user) voids it. */
const answers = answerGuard();

export const useIntegrationStore = create<IntegrationState>((set, get) => ({
  ...INITIAL,

  load: async (force = false) => {
    if (get().loading) return;
    const userId = useAuthStore.getState().user?.id ?? null;
    if (get().loaded && !force && get().userId === userId) return;
    const current = answers.latest();
    set({ loading: true });
    try {
      const [connectors, providers, skillAutorun] = await Promise.all([
        column("integration_connections_public", "connector_id"),
        column("external_calendar_connections_public", "provider"),
        skillAutorunOf(userId),
      ]);
      if (current()) {
        set({ connectedIds: [...new Set([...connectors, ...providers])], skillAutorun, loaded: true, loadError: null, userId });
      }
    } catch (error) {
      if (!current()) return;
      console.warn("capabilities load failed", error);
      set({ loaded: true, userId, loadError: errorMessage(error) });
    } finally {
      if (current()) set({ loading: false });
    }
  },

  reset: () => {
    answers.reset();
    set(INITIAL);
  },
}));
