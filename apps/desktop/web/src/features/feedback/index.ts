// Beta feedback: the floating widget and panel, and the panel's store for other openers.
export { useFeedbackPanelStore, submitFeedback, getAppInfo, type FeedbackMessage } from "./feedback";
export { FeedbackWidget } from "./FeedbackWidget";
export { FeedbackSlot } from "./FeedbackWidget";
