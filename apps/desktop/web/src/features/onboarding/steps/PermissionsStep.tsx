import { Bell, Check, Mic, Volume2 } from "lucide-react";
import { useEffect, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import {
  NativeBridge,
  isDesktopShell,
  isNotificationPermissionGranted,
  osPlatform,
  requestNotificationPermission,
} from "../../../native";
import { Badge, Button, Spinner } from "../../../ui";
import { OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";
import { micOutcome, permissionRows, systemAudioOutcome, type PermissionKey } from "../permissions";

type Flags = Record<PermissionKey, boolean>;
type Messages = Partial<Record<PermissionKey, string | null>>;

const icons = { mic: Mic, system: Volume2, notifications: Bell } as const;

export function PermissionsStep({ next }: { next: () => void }) {
  const [platform, setPlatform] = useState<string | null>(null);
  const [granted, setGranted] = useState<Flags>({ mic: false, system: false, notifications: false });
  const [requesting, setRequesting] = useState<Flags>({ mic: false, system: false, notifications: false });
  const [messages, setMessages] = useState<Messages>({});
  const [showMicSettings, setShowMicSettings] = useState(false);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let cancelled = false;
    void (async () => {
      try {
        const name = await osPlatform();
        if (cancelled) return;
        setPlatform(name);
        if (name === "windows") setGranted((flags) => ({ ...flags, system: true }));
        if (await isNotificationPermissionGranted()) {
          if (!cancelled) setGranted((flags) => ({ ...flags, notifications: true }));
        }
      } catch (error) {
        console.error("permission probe failed", error);
      }
    })();
    return () => {
      cancelled = true;
    };
  }, []);

  const grant = (key: PermissionKey) => setGranted((flags) => ({ ...flags, [key]: true }));
  const say = (key: PermissionKey, message: string | null) => setMessages((current) => ({ ...current, [key]: message }));
  const busy = (key: PermissionKey, value: boolean) => setRequesting((flags) => ({ ...flags, [key]: value }));

  async function grantMic() {
    if (!isDesktopShell()) return grant("mic");
    say("mic", null);
    setShowMicSettings(false);
    busy("mic", true);
    try {
      const outcome = micOutcome(await NativeBridge.probeMic(), platform);
      if (outcome.micGranted) grant("mic");
      if (outcome.systemGranted) grant("system");
      setShowMicSettings(outcome.showSettings);
      say("mic", outcome.message);
    } catch (error) {
      say("mic", errorMessage(error));
    } finally {
      busy("mic", false);
    }
  }

  function grantSystem() {
    if (!isDesktopShell()) return grant("system");
    const outcome = systemAudioOutcome(platform, granted.mic);
    if (outcome.granted) grant("system");
    say("system", outcome.message);
  }

  async function grantNotifications() {
    if (!isDesktopShell()) return grant("notifications");
    say("notifications", null);
    busy("notifications", true);
    try {
      if ((await requestNotificationPermission()) === "granted") grant("notifications");
      else say("notifications", "Permission denied. You can enable later in System Settings.");
    } catch (error) {
      say("notifications", errorMessage(error));
    } finally {
      busy("notifications", false);
    }
  }

  const onGrant: Record<PermissionKey, () => void> = {
    mic: () => void grantMic(),
    system: grantSystem,
    notifications: () => void grantNotifications(),
  };

  return (
    <div>
      <OnboardingStepHeader
        badge={stepBadge("permissions")}
        title="Grant system permissions"
        description="Velmor needs these to record and transcribe meetings. Click Grant to trigger the system prompt."
      />
      <div className="space-y-3">
        {permissionRows(platform).map((row) => {
          const Icon = icons[row.key];
          return (
            <div key={row.key} data-testid={`permission-${row.key}`} className="rounded-lg border border-border bg-card p-4">
              <div className="flex items-center gap-3">
                <Icon className="h-5 w-5 shrink-0 text-muted-foreground" aria-hidden />
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-2 font-medium">
                    {row.label}
                    {row.required && <Badge variant="outline">Required</Badge>}
                  </div>
                  <p className="text-sm text-muted-foreground">{row.description}</p>
                </div>
                {granted[row.key] ? (
                  <span className="flex items-center gap-1 text-sm text-emerald-400">
                    <Check className="h-4 w-4" aria-hidden />
                    Granted
                  </span>
                ) : (
                  <Button size="sm" variant="outline" disabled={requesting[row.key]} onClick={onGrant[row.key]}>
                    {requesting[row.key] ? (
                      <>
                        <Spinner className="mr-2" />
                        Requesting…
                      </>
                    ) : (
                      "Grant"
                    )}
                  </Button>
                )}
              </div>
              {messages[row.key] && (
                <div role="alert" className="mt-3 rounded border border-amber-500/40 bg-amber-500/10 p-2 text-sm">
                  {messages[row.key]}
                  {row.key === "mic" && showMicSettings && (
                    <Button size="sm" variant="outline" className="ml-2 mt-2" onClick={() => void NativeBridge.openMicPrivacySettings()}>
                      Open Microphone settings
                    </Button>
                  )}
                </div>
              )}
            </div>
          );
        })}
      </div>
      <div className="mt-6 flex justify-end gap-2">
        <Button variant="ghost" onClick={next}>
          Skip for now
        </Button>
        <Button onClick={next} disabled={!(granted.mic && granted.system)}>
          Continue
        </Button>
      </div>
    </div>
  );
}
