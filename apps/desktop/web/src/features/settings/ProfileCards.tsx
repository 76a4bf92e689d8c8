import { useEffect, useState, type ReactNode } from "react";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { initialsOf } from "../../lib/format";
import { useRead } from "../../lib/read";
import { useAuthStore, useProfileRead, type UserProfile } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import {
  Avatar,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Input,
  Label,
  ReadFailure,
  ReadView,
  Textarea,
  Tooltip,
} from "../../ui";
import { AudioSourcesRows } from "./PreferenceCards";
import { isEchoCancellationEnabled, setEchoCancellationEnabled } from "./settingsLogic";
import { SettingRow } from "./SettingToggle";

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label>{label}</Label>
      {children}
    </div>
  );
}

/** Display only: nothing is saved from this card. */
export function ProfileCard() {
  const { read, retry } = useProfileRead();
  return (
    <Card>
      <CardHeader>
        <CardTitle>Profile</CardTitle>
        <CardDescription>How you appear across Velmor.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-4">
        <ReadView read={read} compact failureTitle="Couldn't load your profile" retry={retry}>
          {(profile) => <ProfileFields profile={profile} />}
        </ReadView>
      </CardContent>
    </Card>
  );
}

function ProfileFields({ profile }: { profile: UserProfile }) {
  const user = useAuthStore((state) => state.user);
  const email = profile.email ?? user?.email ?? "";
  return (
    <>
      <div className="flex items-center gap-3">
        <Avatar initials={initialsOf(profile.fullName, email)} />
        <Button variant="outline" size="sm">
          Upload photo
        </Button>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <Field label="Full name">
          <Input defaultValue={profile.fullName ?? ""} />
        </Field>
        <Field label="Email">
          <Input defaultValue={email} />
        </Field>
        <Field label="Job title">
          <Input placeholder="e.g. Founder, AE, Consultant" />
        </Field>
        <Field label="Time zone">
          <Input defaultValue={profile.timeZone ?? "America/New_York"} />
        </Field>
      </div>
    </>
  );
}

export function EchoCancellationToggle() {
  const [enabled, setEnabled] = useState(isEchoCancellationEnabled);
  return (
    <SettingRow
      label="Echo cancellation"
      description="Removes the other side's audio bleeding from your speakers into the mic, so they aren't transcribed as you. Recommended on; turn off only if your voice sounds over-processed. Applies to your next recording."
      checked={enabled}
      onCheckedChange={(next) => {
        setEnabled(next);
        setEchoCancellationEnabled(next);
      }}
    />
  );
}

export function AudioCard() {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Audio</CardTitle>
        <CardDescription>Which sources Velmor captures during recordings.</CardDescription>
      </CardHeader>
      <CardContent className="divide-y divide-border">
        <AudioSourcesRows />
        <EchoCancellationToggle />
      </CardContent>
    </Card>
  );
}

const SIGNATURE_SAMPLE = "Ada Lovelace\nHead of Engineering, Analytical Engines Ltd\n12 St James's Square, London";

export interface GmailSignatureImport {
  /** Whether Google is connected, and whether its grant covers reading signatures. */
  connection: () => Promise<{ connected: boolean; canImport: boolean }>;
  /** The Gmail signature's text (blank when none); throws with the reason. */
  fetchSignature: () => Promise<string>;
  /** True for the error that means Google must be connected again. */
  isNotConnected?: (error: unknown) => boolean;
}

export function EmailSignatureCard({ gmail }: { gmail?: GmailSignatureImport }) {
  const { read, retry } = useProfileRead();
  // An unread signature must not look like none: saving over it would erase it.
  if (read.state !== "ready") {
    return (
      <Card>
        <CardHeader>
          <CardTitle>Email signature</CardTitle>
        </CardHeader>
        <CardContent>
          <ReadView read={read} compact failureTitle="Couldn't load your signature" retry={retry}>
            {() => null}
          </ReadView>
        </CardContent>
      </Card>
    );
  }
  return <EmailSignatureEditor gmail={gmail} stored={read.data.emailSignature} />;
}

function EmailSignatureEditor({ gmail, stored }: { gmail?: GmailSignatureImport; stored: string | null }) {
  const user = useAuthStore((state) => state.user);
  const refreshProfile = useAuthStore((state) => state.refreshProfile);
  const [text, setText] = useState(stored ?? "");
  const [saving, setSaving] = useState(false);
  const [importing, setImporting] = useState(false);
  // Whether Gmail's signature can be imported; a failed read says so instead of "connect Google".
  const connection = useRead(gmail ? "gmail-signature" : null, () => gmail!.connection());
  const google = connection.read.state === "ready" ? connection.read.data : { connected: false, canImport: false };

  useEffect(() => {
    setText(stored ?? "");
  }, [stored]);

  async function importSignature() {
    if (!gmail) return;
    setImporting(true);
    try {
      const signature = await gmail.fetchSignature();
      if (signature.trim()) {
        setText(signature);
        Toasts.success("Imported from Gmail", "Review it, then hit Save.");
      } else {
        Toasts.warning("No Gmail signature found", "Your Gmail account doesn't have a signature set.");
      }
    } catch (error) {
      if (gmail.isNotConnected?.(error)) Toasts.error("Reconnect Google", errorMessage(error));
      else Toasts.error("Couldn't import signature", errorMessage(error));
    } finally {
      setImporting(false);
    }
  }

  async function save() {
    if (!user) return;
    setSaving(true);
    const value = text.trim() ? text : null;
    try {
      const { error } = await BackendClient.from("profiles").update({ email_signature: value }).eq("id", user.id);
      if (error) {
        Toasts.error("Couldn't save signature", error.message);
        return;
      }
      await refreshProfile();
      if (value === null) Toasts.success("Signature cleared");
      else Toasts.success("Signature saved", "It'll be added to emails you send from Velmor.");
    } finally {
      setSaving(false);
    }
  }

  const importHint = !google.connected
    ? "Connect Google to import your Gmail signature"
    : "Reconnect Google to grant signature access";
  const importButton = (
    <Button variant="outline" size="sm" disabled={importing || !google.connected} onClick={() => void importSignature()}>
      Import from Gmail
    </Button>
  );

  return (
    <Card data-testid="email-signature">
      <CardHeader>
        <CardTitle>Email signature</CardTitle>
        <CardDescription>
          Added to the bottom of emails you send from Velmor. (Gmail and Outlook don't apply your webmail signature to
          mail sent through their APIs.)
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <Textarea rows={5} value={text} placeholder={SIGNATURE_SAMPLE} onChange={(event) => setText(event.target.value)} />
        {connection.read.state === "failed" && (
          <ReadFailure title="Couldn't check your Google connection" reason={connection.read.error} retry={connection.retry} compact />
        )}
        {google.connected && !google.canImport && (
          <p className="text-sm text-warning">
            To import your Gmail signature, reconnect Google in Settings → Integrations — it needs a one-time read-only
            permission for signatures.
          </p>
        )}
        <div className="flex gap-2">
          {google.connected && google.canImport ? importButton : <Tooltip content={importHint}>{importButton}</Tooltip>}
          <Button size="sm" disabled={saving || text === (stored ?? "")} onClick={() => void save()}>
            Save signature
          </Button>
        </div>
        <p className="text-xs text-muted">
          Outlook doesn't expose your signature to apps, so set it here for Outlook-sent mail. Gmail users can import
          theirs above (reconnect Google once to grant access).
        </p>
      </CardContent>
    </Card>
  );
}

export function ProductTourCard({ onStartTour }: { onStartTour?: () => void }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Product tour</CardTitle>
        <CardDescription>A quick guided walk through everything Velmor can do.</CardDescription>
      </CardHeader>
      <CardContent>
        <Button variant="outline" size="sm" disabled={!onStartTour} onClick={onStartTour}>
          Take the tour
        </Button>
      </CardContent>
    </Card>
  );
}
