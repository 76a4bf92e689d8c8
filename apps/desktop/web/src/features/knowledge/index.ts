// The knowledge area: people, companies and accounts, the entity page, insights, the
// user's profile context and digest preferences. Other areas use it only through here.
import type { UserScopedWork } from "../../lib/userWork";
import { useAccountStore } from "./accountStore";
import { warmUpBrain } from "./brainApi";

export { useAccountStore, type Account, type OpenQuestion } from "./accountStore";
export { BrainVersion } from "./brainVersion";
export {
  backfillMeetingKnowledge,
  deleteEntities,
  deleteEntity,
  extractMeetingKnowledge,
  listBrainEntities,
  listDuplicateSuppressions,
  listMeetingEntities,
  mergeEntities,
  mergeMemberIntoWorkspace,
  readAccountKnowledge,
  readBrainGraph,
  removeFact,
  splitEntity,
  suppressDuplicate,
  synthesizeBrain,
  updateEntity,
  warmUpBrain,
} from "./brainApi";
export { groupEntities } from "./grouping";
export { findDuplicateClusters, namesMatch } from "./duplicates";
export { normalizeName } from "./naming";
export { insightKinds, companyIdByName } from "./insightKinds";
export * from "./digestApi";
export type * from "./types";
export { DuplicatesPanel } from "./components/DuplicatesPanel";
export { EntityLink } from "./components/EntityLink";
export { PeopleAndCompaniesPanel } from "./components/PeopleAndCompaniesPanel";
export { AccountTagPicker, accountQuickPicks, type AccountTagPickerProps } from "./components/AccountTagPicker";
export { EntityList } from "./components/EntityList";
export { AccountDetail } from "./components/AccountDetail";
export { AccountKnowledgePanel } from "./components/AccountKnowledgePanel";
export { useBackNavigation } from "../../lib/useBackNavigation";
export { RelationshipsPage } from "./pages/RelationshipsPage";
export { EntityPage } from "./pages/EntityPage";
export { KnowledgePage } from "./pages/KnowledgePage";
export { InsightsPage } from "./pages/InsightsPage";
export { DigestPrefsCard } from "./components/DigestPrefsCard";
export { DigestPolicyEditor, DigestPolicySection } from "./components/DigestPolicySection";
export { InsightCard } from "./components/InsightCard";
export { ProfileContextView } from "./components/ProfileContextView";
export {
  PendingFactsBanner,
  ProfileContextPage,
  ProfileContextReviewPage,
  YourContextCard,
} from "./pages/ProfileContextPages";

/** The tracked accounts of the signed-in user, live; and the user's warm-up, once per page load. */
export const knowledgeLifecycle: UserScopedWork = {
  clear: () => useAccountStore.getState().clear(),
  start: (userId) => {
    let current = true;
    void warmUpBrain(userId, () => current);
    void useAccountStore.getState().load(userId);
    const unsubscribe = useAccountStore.getState().subscribe(userId);
    return () => {
      current = false;
      unsubscribe();
    };
  },
};
