// Writes of the user's profile context. Each re-reads the stored columns just before it
// writes, and applies its change to those, so that a suggestion the backend added since
// the page showed the profile is not erased by a write of whole columns.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { readFactColumns, type ColumnChange, type ProfileFactColumns } from "./profileFacts";

function signedInUserId(): string {
  const id = useAuthStore.getState().user?.id;
  if (!id) throw new Error("Not signed in");
  return id;
}

// Each change reads the columns and then writes them: two such changes running at once
// would both read the same columns, and the later write would undo the earlier (a kept
// fact would come back as pending). Changes therefore run one after another, in order.
let factWrites: Promise<unknown> = Promise.resolve();

/** Reads the fact columns, applies `change` to them and writes the result; then refreshes. */
export function updateProfileFacts(change: (stored: ProfileFactColumns) => ColumnChange): Promise<void> {
  const turn = factWrites.then(() => readChangeAndWrite(change));
  factWrites = turn.catch(() => undefined);
  return turn;
}

async function readChangeAndWrite(change: (stored: ProfileFactColumns) => ColumnChange): Promise<void> {
  const userId = signedInUserId();
  const current = await BackendClient.from("profiles")
    .select("profile_facts, profile_facts_pending, profile_facts_dismissed")
    .eq("id", userId)
    .single();
  if (current.error) throw new Error(errorMessage(current.error));
  const patch = change(readFactColumns(current.data as Record<string, unknown>));
  if (Object.keys(patch).length === 0) return;
  const { error } = await BackendClient.from("profiles").update(patch).eq("id", userId);
  if (error) throw new Error(errorMessage(error));
  await useAuthStore.getState().refreshProfile();
}

export async function saveBusinessContext(text: string): Promise<void> {
  const userId = signedInUserId();
  const trimmed = text.trim();
  const { error } = await BackendClient.from("profiles")
    .update({ business_context: trimmed ? trimmed : null })
    .eq("id", userId);
  if (error) throw new Error(errorMessage(error));
  await useAuthStore.getState().refreshProfile();
}
