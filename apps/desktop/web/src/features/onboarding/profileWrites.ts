// Columns of the user's own profile row that the onboarding steps write directly.
import { BackendClient } from "../../backend/client";

/** Updates the user's profile row; throws the backend's message when the write fails. */
export async function updateOwnProfile(userId: string, columns: Record<string, unknown>): Promise<void> {
  const { error } = await BackendClient.from("profiles").update(columns).eq("id", userId);
  if (error) throw new Error(error.message);
}
