import { Component, type ErrorInfo, type ReactNode } from "react";
import { reportRenderError } from "../../lib/crashReporting";
import { Card } from "../../ui";

interface State {
  failed: boolean;
}

/**
 * One part of the review page that another area fills (a side panel, the visibility switch,
 * "Recorded by", the ask box and drawer, the share dialog): when rendering it throws, only
 * that part gives way, never the whole page. Panels show data from other areas and services, and one malformed
 * answer must not take the summary and action items down with it.
 */
export class PanelBoundary extends Component<{ name: string; children: ReactNode; /** Leaves no note (a control in a line, a dialog). */ quiet?: boolean }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    reportRenderError(error, info.componentStack, { panel: this.props.name });
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    if (this.props.quiet) return <span hidden data-panel-failed={this.props.name} />;
    return (
      <Card className="p-4 text-sm text-muted" role="note" data-panel-failed={this.props.name}>
        This panel couldn't be shown.
      </Card>
    );
  }
}
