// The documents every user accepts, in the order they are shown. A new version here sends
// every user back to accept again.
export type LegalDocumentType =
  | "terms_of_service"
  | "privacy_policy"
  | "acceptable_use_policy"
  | "recording_consent_notice"
  | "beta_acknowledgement";

export interface LegalDocument {
  type: LegalDocumentType;
  title: string;
  version: string;
  /** One line shown on the cards. */
  summary: string;
  /** The full text, Markdown, shown pre-wrapped. */
  body: string;
}

export const legalDocuments: readonly LegalDocument[] = [
  {
    type: "terms_of_service",
    title: "Terms of Service",
    version: "v1.0",
    summary: "The rules for using Velmor and what we each promise.",
    body: `# Terms of Service

Velmor records, transcribes and summarises meetings you choose to capture.

- You keep ownership of your recordings, transcripts and notes.
- You use Velmor lawfully and only in meetings you are entitled to record.
- The service is provided as is, without warranty, while it is in beta.
- You may close your account at any time; we then delete your data.`,
  },
  {
    type: "privacy_policy",
    title: "Privacy Policy",
    version: "v1.0",
    summary: "What we store, why, and who processes it.",
    body: `# Privacy Policy

- Audio is streamed to a speech-to-text provider to produce the transcript.
- Transcripts, summaries and notes are stored encrypted at rest in your workspace.
- With zero third-party training on, providers may not train on your data.
- We never sell your data. You can export or delete it at any time.`,
  },
  {
    type: "acceptable_use_policy",
    title: "Acceptable Use Policy",
    version: "v1.0",
    summary: "What Velmor must not be used for.",
    body: `# Acceptable Use Policy

Do not use Velmor to record people covertly, to harass anyone, to process protected
health information or clinical content, or for anything unlawful where you are.`,
  },
  {
    type: "recording_consent_notice",
    title: "Recording Consent Notice",
    version: "v1.0",
    summary: "Getting consent from everyone on a call is your responsibility.",
    body: `# Recording Consent Notice

Several U.S. states and the EU/UK require every participant to consent before a call is
recorded. Tell the people on your calls that you record, and stop when someone objects.`,
  },
  {
    type: "beta_acknowledgement",
    title: "Beta Program Acknowledgement",
    version: "v1.0",
    summary: "Velmor is in beta: expect rough edges.",
    body: `# Beta Program Acknowledgement

Velmor is beta software. Expect bugs and possible data loss, and keep your own copy of
anything that matters. There is no warranty.`,
  },
];

/** The version of a listed document; "v1.0" for one not listed. */
export function currentLegalVersion(type: string): string {
  return legalDocuments.find((document) => document.type === type)?.version ?? "v1.0";
}

/** The checkbox text per document. */
export const legalConsentLabels: Record<LegalDocumentType, string> = {
  terms_of_service: "I agree to the Terms of Service",
  privacy_policy: "I agree to the Privacy Policy",
  acceptable_use_policy: "I agree to the Acceptable Use Policy",
  recording_consent_notice: "I understand obtaining consent from everyone on a call is my responsibility",
  beta_acknowledgement: "I understand Velmor is in beta — expect bugs, data loss, no warranty, not for anything that matters",
};
