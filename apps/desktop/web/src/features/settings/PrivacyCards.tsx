import { Shield } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import {
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Input,
  Label,
  ReadFailure,
  TypeToConfirmDialog,
} from "../../ui";
import { isCrashReportingEnabled, setCrashReportingEnabled } from "../crashReports";
import { deleteAccountPayload, exportFileName } from "./settingsLogic";
import { SettingRow } from "./SettingToggle";

export function PrivateByDefaultNote() {
  return (
    <div className="flex items-start gap-3 rounded-xl border border-border bg-surface p-4 text-sm">
      <Shield className="mt-0.5 h-4 w-4 shrink-0 text-accent" aria-hidden />
      <p>Your meetings, transcripts, and documents are encrypted at rest in your Velmor workspace and on your device.</p>
    </div>
  );
}

export function PrivacyModeCard() {
  const profile = useAuthStore((state) => state.profile);
  const refreshProfile = useAuthStore((state) => state.refreshProfile);
  const profileError = useAuthStore((state) => state.profileError);
  const [saving, setSaving] = useState(false);
  const [pending, setPending] = useState<boolean | null>(null);
  const checked = pending ?? profile?.privacyMode ?? false;

  async function change(next: boolean) {
    if (!profile || saving) return;
    setPending(next);
    setSaving(true);
    try {
      const { error } = await BackendClient.from("profiles").update({ privacy_mode: next }).eq("id", profile.id);
      if (error) {
        Toasts.error("Couldn't update privacy setting", error.message);
        return;
      }
      await refreshProfile();
      Toasts.success(next ? "Zero third-party training is on" : "Zero third-party training is off");
    } finally {
      setPending(null);
      setSaving(false);
    }
  }

  return (
    <Card data-testid="privacy-mode-card">
      <CardHeader>
        <CardTitle>Third-party AI training</CardTitle>
        <CardDescription>Choose whether the AI providers Velmor uses may train on your meetings.</CardDescription>
      </CardHeader>
      <CardContent>
        {/* Without the profile the setting is unknown: a switch shown off would say "may train". */}
        {!profile && profileError ? (
          <ReadFailure compact title="Couldn't load your privacy setting" reason={profileError} retry={() => void refreshProfile()} />
        ) : (
          <SettingRow
            label="Zero third-party training"
            description="The AI providers Velmor uses may not train on your meetings."
            checked={checked}
            disabled={saving || !profile}
            onCheckedChange={(next) => void change(next)}
          />
        )}
      </CardContent>
    </Card>
  );
}

export function DiagnosticsCard() {
  const [enabled, setEnabled] = useState(isCrashReportingEnabled);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Diagnostics</CardTitle>
        <CardDescription>
          Crash reports help us catch bugs you'd otherwise have to report by hand. They are linked to your account
          and, during a meeting, to that meeting; we never include meeting content.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <SettingRow
          label="Send crash reports"
          description="Error message, stack trace, OS, app version. No transcripts, summaries, or message bodies."
          checked={enabled}
          onCheckedChange={(next) => {
            setEnabled(next);
            setCrashReportingEnabled(next);
          }}
        />
      </CardContent>
    </Card>
  );
}

/** Offers the JSON to the user as a file download. */
function downloadJson(data: unknown, name: string): void {
  const url = URL.createObjectURL(new Blob([JSON.stringify(data, null, 2)], { type: "application/json" }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}

type Busy = "none" | "export" | "delete";

export function YourDataCard() {
  const navigate = useNavigate();
  const knownEmail = useAuthStore((state) => state.profile?.email ?? null);
  const [busy, setBusy] = useState<Busy>("none");
  const [dialog, setDialog] = useState<"export" | "delete" | null>(null);
  // Without a known address the user types the one to confirm with: an empty one is never sent.
  const [typedEmail, setTypedEmail] = useState("");
  const email = knownEmail ?? typedEmail;
  const payload = deleteAccountPayload(email);

  const openDialog = (which: "export" | "delete" | null) => {
    if (busy === "none") setDialog(which);
  };

  async function exportData() {
    setBusy("export");
    try {
      const { data, error } = await BackendClient.functions.invoke("export-account", { body: {} });
      if (error || !data) throw new Error(errorMessage(error, "no response"));
      downloadJson(data, exportFileName());
      Toasts.success(
        "Export ready",
        "Your data has been downloaded as JSON. Audio + document download URLs inside expire in 24h.",
      );
      setDialog(null);
    } catch (error) {
      Toasts.error("Export failed", errorMessage(error));
    } finally {
      setBusy("none");
    }
  }

  async function deleteAccount() {
    if (!payload) return;
    setBusy("delete");
    try {
      const { error } = await BackendClient.functions.invoke("delete-account", { body: payload });
      if (error) throw error;
      await BackendClient.auth.signOut();
      Toasts.info("Account deleted", "Your data has been permanently removed.");
      navigate("/sign-in", { replace: true });
    } catch (error) {
      Toasts.error("Delete failed", errorMessage(error));
      setBusy("none");
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Your data</CardTitle>
        <CardDescription>Download a full copy or permanently delete your account.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        {!knownEmail && (
          <div className="flex max-w-sm flex-col gap-1.5">
            <Label htmlFor="delete-confirm-email">Your account's e-mail (needed to delete the account)</Label>
            <Input
              id="delete-confirm-email"
              type="email"
              value={typedEmail}
              disabled={busy !== "none"}
              onChange={(event) => setTypedEmail(event.target.value)}
            />
          </div>
        )}
        <div className="flex gap-2">
          <Button variant="outline" disabled={busy !== "none"} onClick={() => openDialog("export")}>
            Export all data
          </Button>
          <Button variant="destructive" disabled={busy !== "none" || !payload} onClick={() => openDialog("delete")}>
            Delete account
          </Button>
        </div>
      </CardContent>
      <TypeToConfirmDialog
        open={dialog === "export"}
        onOpenChange={(open) => openDialog(open ? "export" : null)}
        title="Export your data"
        description="Download a JSON bundle of every meeting, transcript, summary, document, share, and usage record."
        confirmWord="EXPORT"
        warningBullets={[
          "Bundle is unencrypted — store it somewhere safe.",
          "Audio + document signed-URL links inside expire in 24 hours.",
          "Export does NOT delete anything — your account stays as-is.",
        ]}
        confirmLabel={busy === "export" ? "Exporting…" : "Start export"}
        onConfirm={() => void exportData()}
      />
      <TypeToConfirmDialog
        open={dialog === "delete"}
        onOpenChange={(open) => openDialog(open ? "delete" : null)}
        title="Delete account permanently"
        description={`This wipes everything tied to ${payload?.confirm_email ?? "your account"}: meetings, transcripts, documents, shares you've sent. Recipients keep access to anything already shared with them.`}
        confirmWord="DELETE"
        warningBullets={[
          "Every meeting, transcript, summary, and document will be hard-deleted.",
          "Storage objects will be removed from Velmor's buckets.",
          "Outgoing shares will disappear; incoming shares are unaffected.",
          "There is no undo. Export your data first if you want a copy.",
        ]}
        confirmLabel={busy === "delete" ? "Deleting…" : "Delete forever"}
        onConfirm={() => void deleteAccount()}
      />
    </Card>
  );
}
