import { useEffect, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { relativeDayLabel } from "../../lib/format";
import { Toasts } from "../../stores/toastStore";
import { Avatar, Badge, Button, Card, CardContent, CardHeader, CardTitle, ReadFailure } from "../../ui";
import { RevokeShareDialog } from "./RevokeShareDialog";
import { useShareStore } from "./shareStore";
import { emailInitials, isRevoked, scopeLabel, shareStatusLabel, type MeetingShare } from "./shareText";

/** The meeting's outgoing shares, with revoke; its "Share" buttons open the page's dialog. */
export function SharePanel({ meetingId, onShare }: { meetingId: string; onShare: () => void }) {
  const loadShares = useShareStore((s) => s.loadShares);
  const revokeOutgoing = useShareStore((s) => s.revokeOutgoing);
  const shares = useShareStore((s) => s.outgoing).filter((share) => share.meeting_id === meetingId);
  const loadError = useShareStore((s) => s.lastError);
  const [confirming, setConfirming] = useState<MeetingShare | null>(null);

  useEffect(() => {
    void loadShares();
  }, [loadShares]);

  async function revoke(share: MeetingShare) {
    setConfirming(null);
    try {
      await revokeOutgoing(share.id);
      Toasts.success("Access revoked", "They've lost access. Audit log updated.");
    } catch (error) {
      Toasts.error("Couldn't revoke", errorMessage(error));
    }
  }

  // A failed read says so: the shares it could not read may exist, and only a list read shows who can be revoked.
  if (loadError) {
    return (
      <Card data-testid="share-panel">
        <CardHeader>
          <CardTitle>Sharing</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <ReadFailure title="Couldn't load this meeting's shares" reason={loadError} retry={() => void loadShares()} compact />
          <Button variant="outline" onClick={onShare}>
            Share
          </Button>
        </CardContent>
      </Card>
    );
  }

  if (shares.length === 0) {
    return (
      <Card data-testid="share-panel">
        <CardHeader>
          <CardTitle>Share this meeting</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <p className="text-sm text-muted">Send the summary, transcript, and Ask-Velmor access to anyone by email.</p>
          <Button variant="outline" onClick={onShare}>
            Share
          </Button>
        </CardContent>
      </Card>
    );
  }

  return (
    <Card data-testid="share-panel">
      <CardHeader className="flex flex-row items-center justify-between">
        <CardTitle>
          Shared with <span className="text-muted">· {shares.length} {shares.length === 1 ? "recipient" : "recipients"}</span>
        </CardTitle>
        <Button variant="ghost" size="sm" onClick={onShare}>
          Share more
        </Button>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col gap-3">
          {shares.map((share) => (
            <li key={share.id} className="flex items-start gap-2" data-testid="share-row">
              <Avatar initials={emailInitials(share.recipient_email)} />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm">{share.recipient_email}</p>
                <p className="flex flex-wrap items-center gap-1 text-xs text-muted">
                  <Badge variant="secondary">{shareStatusLabel(share.status)}</Badge>
                  <span>· {scopeLabel(share)}</span>
                  {share.view_count > 0 && <span>· {share.view_count}× viewed</span>}
                  {share.expires_at && !isRevoked(share) && <span>· Expires {relativeDayLabel(new Date(share.expires_at))}</span>}
                </p>
              </div>
              {isRevoked(share) ? (
                <Badge variant="danger">Revoked</Badge>
              ) : (
                <Button variant="ghost" size="sm" onClick={() => setConfirming(share)}>
                  Revoke
                </Button>
              )}
            </li>
          ))}
        </ul>
      </CardContent>
      <RevokeShareDialog
        address={confirming?.recipient_email ?? null}
        open={confirming !== null}
        onOpenChange={(open) => !open && setConfirming(null)}
        onConfirm={() => confirming && void revoke(confirming)}
      />
    </Card>
  );
}
