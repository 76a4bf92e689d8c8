import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import type { Insight } from "./insightKinds";

const INSIGHT_COLUMNS =
  "id, account_id, subject, kind, title, body, severity, evidence, period_start, period_end, status, created_at, accounts(name)";

/** Insights not dismissed, newest first (at most 200), each with its account's name. */
export async function listInsights(): Promise<Insight[]> {
  const { data, error } = await BackendClient.from("brain_insights")
    .select(INSIGHT_COLUMNS)
    .neq("status", "dismissed")
    .order("created_at", { ascending: false })
    .limit(200);
  if (error) throw new Error(errorMessage(error));
  return ((data ?? []) as unknown as Record<string, unknown>[]).map((row) => {
    const account = row.accounts as { name?: unknown } | null | undefined;
    const { accounts: _, ...rest } = row;
    return {
      ...(rest as unknown as Insight),
      evidence: Array.isArray(row.evidence) ? (row.evidence as Insight["evidence"]) : [],
      account_name: typeof account?.name === "string" ? account.name : null,
    };
  });
}

export async function setInsightStatus(id: string, status: string): Promise<void> {
  const { error } = await BackendClient.from("brain_insights").update({ status }).eq("id", id);
  if (error) throw new Error(errorMessage(error));
}
