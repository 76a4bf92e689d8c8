import { Component, type ErrorInfo, type ReactNode } from "react";
import { reportRenderError } from "../../lib/crashReporting";
import { Card } from "../../ui";

interface State {
  failed: boolean;
}

/**
 * One side panel of the review page: when rendering it throws, only this panel gives way,
 * never the whole page. Panels show data from other areas and services, and one malformed
 * answer must not take the summary and action items down with it.
 */
export class PanelBoundary extends Component<{ name: string; children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    reportRenderError(error, info.componentStack, { panel: this.props.name });
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <Card className="p-4 text-sm text-muted" role="note" data-panel-failed={this.props.name}>
        This panel couldn't be shown.
      </Card>
    );
  }
}
