// Writes of the user's profile context. Each re-reads the stored columns just before it
// writes, and applies its change to those, so that a suggestion the backend added since
// the page showed the profile is not erased by a write of whole columns.
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { userHandle, type UserHandle } from "../../stores/userHandle";
import { readFactColumns, type ColumnChange, type ProfileFactColumns } from "./profileFacts";

function signedInHandle(): UserHandle {
  const handle = userHandle();
  if (!handle) throw new Error("Not signed in");
  return handle;
}

// Each change reads the columns and then writes them: two such changes running at once
// would both read the same columns, and the later write would undo the earlier (a kept
// fact would come back as pending). Changes therefore run one after another, in order.
// Each belongs to the user who asked for it, taken when it is queued: a change whose turn
// comes after a change of user is dropped, never written to the next user's profile.
let factWrites: Promise<unknown> = Promise.resolve();

/** Reads the fact columns, applies `change` to them and writes the result; then refreshes. */
export function updateProfileFacts(change: (stored: ProfileFactColumns) => ColumnChange): Promise<void> {
  let handle: UserHandle;
  try {
    handle = signedInHandle();
  } catch (error) {
    return Promise.reject(error);
  }
  const turn = factWrites.then(() => readChangeAndWrite(handle, change));
  factWrites = turn.catch(() => undefined);
  return turn;
}

async function readChangeAndWrite(handle: UserHandle, change: (stored: ProfileFactColumns) => ColumnChange): Promise<void> {
  if (!handle.current()) return;
  const current = await BackendClient.from("profiles")
    .select("profile_facts, profile_facts_pending, profile_facts_dismissed")
    .eq("id", handle.userId)
    .single();
  if (!handle.current()) return;
  if (current.error) throw new Error(errorMessage(current.error));
  const patch = change(readFactColumns(current.data as Record<string, unknown>));
  if (Object.keys(patch).length === 0) return;
  const { error } = await BackendClient.from("profiles").update(patch).eq("id", handle.userId);
  if (!handle.current()) return;
  if (error) throw new Error(errorMessage(error));
  await useAuthStore.getState().refreshProfile();
}

export async function saveBusinessContext(text: string): Promise<void> {
  const handle = signedInHandle();
  const trimmed = text.trim();
  const { error } = await BackendClient.from("profiles")
    .update({ business_context: trimmed ? trimmed : null })
    .eq("id", handle.userId);
  if (!handle.current()) return;
  if (error) throw new Error(errorMessage(error));
  await useAuthStore.getState().refreshProfile();
}
