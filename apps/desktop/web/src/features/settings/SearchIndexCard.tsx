import { useState } from "react";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Spinner } from "../../ui";
import { runSearchIndexCatchUp, type BackfillReply, type SearchIndexTotals } from "./settingsLogic";

async function backfillOnce(): Promise<BackfillReply | null> {
  const { data, error } = await BackendClient.functions.invoke("backfill-meeting-embeddings", { body: {} });
  if (error) throw error;
  return (data as BackfillReply | null) ?? null;
}

export function SearchIndexCard() {
  const [running, setRunning] = useState(false);
  const [totals, setTotals] = useState<SearchIndexTotals | null>(null);
  const [finished, setFinished] = useState(false);

  async function run() {
    setRunning(true);
    setFinished(false);
    setTotals({ meetings: 0, chunks: 0, costUsd: 0, alreadyComplete: true });
    try {
      const result = await runSearchIndexCatchUp(backfillOnce, setTotals);
      setFinished(true);
      if (result.alreadyComplete) Toasts.info("Search index up to date", "Nothing to backfill.");
      else Toasts.success("Search index caught up", `${result.chunks} chunks across ${result.meetings} meetings indexed.`);
    } catch (error) {
      Toasts.error("Backfill failed", errorMessage(error, "Unknown error"));
      setTotals(null);
    } finally {
      setRunning(false);
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Search index</CardTitle>
        <CardDescription>
          Catch up semantic search for meetings recorded before the search index was added. New meetings index
          automatically.
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <Button variant="outline" size="sm" disabled={running} onClick={() => void run()}>
          {running && <Spinner className="h-3.5 w-3.5" />}
          {running ? "Indexing…" : "Catch up search index"}
        </Button>
        {totals && (running || finished) && (
          <div role="status" className="rounded-md border border-border p-3 text-sm">
            {running
              ? `Indexing… ${totals.meetings} meetings · ${totals.chunks} chunks`
              : totals.alreadyComplete
                ? "Already up to date."
                : `Done. ${totals.chunks} chunks indexed across ${totals.meetings} meetings.`}
            {finished && !totals.alreadyComplete && totals.costUsd > 0 && (
              <p className="mt-1 text-xs text-muted">Vendor cost absorbed by Velmor — not billed to your account.</p>
            )}
          </div>
        )}
      </CardContent>
    </Card>
  );
}
