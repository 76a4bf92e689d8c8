import type { ComponentType } from "react";
import { useAuthStore } from "../../stores/authStore";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui";
import { SoftwareUpdatesCard } from "../updates";
import { ApiSettingsPreview } from "./ApiSettingsPreview";
import { ChannelsCard, LiveAssistantCard, NotifyAboutCard, RetentionCard, SummaryStyleCard } from "./PreferenceCards";
import { DiagnosticsCard, PrivacyModeCard, PrivateByDefaultNote, YourDataCard } from "./PrivacyCards";
import { AudioCard, EmailSignatureCard, ProductTourCard, ProfileCard, type GmailSignatureImport } from "./ProfileCards";
import { SearchIndexCard } from "./SearchIndexCard";
import { TwoStepMethodsCard } from "./TwoStepMethodsCard";

/** Cards and actions of other areas that the page shows where they belong. */
export interface SettingsSlots {
  ProfileContextCard: ComponentType;
  IntegrationsList: ComponentType;
  DigestPreferencesCard: ComponentType;
  gmailSignature: GmailSignatureImport;
  startTour: (userId: string) => void;
}


const TABS: [value: string, label: string][] = [
  ["profile", "Profile"],
  ["integrations", "Integrations"],
  ["notifications", "Notifications"],
  ["ai", "AI preferences"],
  ["privacy", "Privacy & security"],
  ["api", "API"],
];

export function SettingsPage({ slots }: { slots: SettingsSlots }) {
  const user = useAuthStore((state) => state.user);
  const email = useAuthStore((state) => state.profile?.email ?? state.user?.email ?? null);
  const startTour = user ? () => slots.startTour(user.id) : undefined;

  return (
    <div className="mx-auto max-w-[1000px] p-8">
      <Tabs defaultValue="profile">
        <TabsList>
          {TABS.map(([value, label]) => (
            <TabsTrigger key={value} value={value}>
              {label}
            </TabsTrigger>
          ))}
        </TabsList>
        <TabsContent value="profile" className="space-y-4 pt-4">
          <ProfileCard />
          <slots.ProfileContextCard />
          <EmailSignatureCard gmail={slots.gmailSignature} />
          <AudioCard />
          <SoftwareUpdatesCard />
          <ProductTourCard onStartTour={startTour} />
        </TabsContent>
        <TabsContent value="integrations" className="space-y-4 pt-4">
          <slots.IntegrationsList />
        </TabsContent>
        <TabsContent value="notifications" className="space-y-4 pt-4">
          <slots.DigestPreferencesCard />
          <ChannelsCard email={email} />
          <NotifyAboutCard />
        </TabsContent>
        <TabsContent value="ai" className="space-y-4 pt-4">
          <LiveAssistantCard />
          <SummaryStyleCard />
          <SearchIndexCard />
        </TabsContent>
        <TabsContent value="privacy" className="space-y-4 pt-4">
          <PrivateByDefaultNote />
          <PrivacyModeCard />
          <RetentionCard />
          <TwoStepMethodsCard />
          <DiagnosticsCard />
          <YourDataCard />
        </TabsContent>
        <TabsContent value="api" className="space-y-4 pt-4">
          <ApiSettingsPreview />
        </TabsContent>
      </Tabs>
    </div>
  );
}
