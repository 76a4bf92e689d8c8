import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { formatTime, relativeDayLabel } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { readOfStore, readReady, useRead, type ReadOutcome } from "../../lib/read";
import { Avatar, Badge, EmptyState, ReadView, Tabs, TabsList, TabsTrigger } from "../../ui";
import { SearchField } from "./PageBits";
import { readSenderAddresses } from "./sharedMeeting";
import { useShareStore } from "./shareStore";
import { groupByAge, inboxCounts, isRevoked, isUnread, matchesInboxSearch, type MeetingShare } from "./shareText";

/** "Shared with me": meetings other people shared with the user. */
export interface SharedInboxPageProps {
  /** The title of a meeting the meetings store holds, else null. */
  meetingTitleOf: (meetingId: string) => string | null;
}

/** "Shared with me": the meetings others shared with the user. */
export function SharedInboxPage({ meetingTitleOf }: SharedInboxPageProps) {
  const { incoming, loaded, lastError, loadShares } = useShareStore();
  const read = readOfStore(incoming, { loading: !loaded, error: lastError });
  const [tab, setTab] = useState<"all" | "unread">("all");
  const [query, setQuery] = useState("");

  useEffect(() => {
    void loadShares();
  }, [loadShares]);

  const { read: sendersRead, retry: retrySenders } = useSenderAddresses(incoming);
  const senders = sendersRead.state === "ready" ? sendersRead.data : NO_SENDERS;
  // A search looks at the senders' addresses: until they are read it finds nothing it can vouch for.
  const searchRead: ReadOutcome<unknown> = query.trim() ? sendersRead : readReady(null);
  const counts = inboxCounts(incoming);
  const shown = useMemo(
    () => incoming.filter((s) => (tab === "all" || isUnread(s)) && matchesInboxSearch(s, query, (owner) => senders.get(owner) ?? null)),
    [incoming, tab, query, senders],
  );

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
      <div>
        <h1 className="text-xl font-semibold">Shared with me</h1>
        {read.state === "ready" && (
          <p className="text-sm text-muted" data-testid="inbox-subtitle">
            {counts.subtitle}
          </p>
        )}
      </div>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <Tabs value={tab} onValueChange={(value) => setTab(value as "all" | "unread")}>
          <TabsList>
            {/* Counts of a list that was not read are not zero: "–" until it is. */}
            <TabsTrigger value="all">All · {read.state === "ready" ? incoming.length : "–"}</TabsTrigger>
            <TabsTrigger value="unread">Unread · {read.state === "ready" ? counts.unread : "–"}</TabsTrigger>
          </TabsList>
        </Tabs>
        <SearchField placeholder="Search by sender or message" value={query} onChange={setQuery} />
      </div>
      <ReadView
        read={read}
        failureTitle="Couldn't load shares"
        retry={() => void loadShares()}
        loading={<p className="text-sm text-muted">Loading shares…</p>}
      >
        {() => (
          <ReadView read={searchRead} failureTitle="Couldn't search by sender" retry={retrySenders}>
            {() =>
              shown.length === 0 ? (
                <EmptyState
                  title={tab === "unread" ? "No unread shares" : "Nothing shared yet"}
                  description="When someone shares a meeting with you on Velmor, it lands here. You can read the summary and (if granted) browse the transcript."
                />
              ) : (
                groupByAge(shown).map((group) => (
                  <section key={group.label} className="flex flex-col gap-2">
                    <h2 className="text-xs font-medium uppercase text-muted">
                      {group.label} · {group.shares.length}
                    </h2>
                    {group.shares.map((share) => (
                      <InboxRow key={share.id} share={share} title={meetingTitleOf(share.meeting_id)} />
                    ))}
                  </section>
                ))
              )
            }
          </ReadView>
        )}
      </ReadView>
    </div>
  );
}

const NO_SENDERS = new Map<string, string>();

/** The senders' addresses, read again when the senders of the listed shares change. */
function useSenderAddresses(incoming: MeetingShare[]) {
  const owners = [...new Set(incoming.map((share) => share.owner_id))].sort().join(",");
  return useRead(owners, () => readSenderAddresses(owners ? owners.split(",") : []));
}

function InboxRow({ share, title }: { share: MeetingShare; title: string | null }) {
  const navigate = useNavigate();
  const revoked = isRevoked(share);
  const created = new Date(share.created_at);
  return (
    <button
      type="button"
      disabled={revoked}
      onClick={() => navigate(`/shared/${share.id}`)}
      data-testid="inbox-row"
      className={mergeClasses(
        "flex w-full items-start gap-3 rounded-md border border-border p-3 text-left hover:bg-surface-raised",
        revoked && "cursor-default opacity-50 hover:bg-transparent",
      )}
    >
      <span className="relative">
        <Avatar initials="?" />
        {isUnread(share) && <span className="absolute -right-0.5 -top-0.5 h-2 w-2 rounded-full bg-accent" aria-label="Unread" />}
      </span>
      <span className="min-w-0 flex-1">
        <span className="block text-xs text-muted">
          {relativeDayLabel(created)} {formatTime(created)}
        </span>
        <span className="block truncate text-sm font-medium">{title ?? "Shared meeting"}</span>
        {share.message && !revoked && <span className="block truncate text-sm text-muted">"{share.message}"</span>}
        <span className="mt-1 flex flex-wrap gap-1">
          {share.scope_summary && <Badge variant="secondary">Summary</Badge>}
          {share.scope_transcript && <Badge variant="secondary">Transcript</Badge>}
          {share.scope_transcript && <Badge variant="secondary">Ask Velmor</Badge>}
          {revoked ? (
            <Badge variant="danger">Revoked</Badge>
          ) : share.view_count > 0 ? (
            <Badge variant="outline">Viewed {share.view_count}×</Badge>
          ) : (
            <Badge variant="accent">New</Badge>
          )}
        </span>
      </span>
    </button>
  );
}
