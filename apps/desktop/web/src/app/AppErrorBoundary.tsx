import { Component, type ErrorInfo, type ReactNode } from "react";
import { reportRenderError } from "../lib/crashReporting";
import { Button, Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "../ui";

interface State {
  error: unknown;
  failed: boolean;
}

function describe(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Replaces the page with a recoverable error card when rendering below it throws. */
export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[AppErrorBoundary]", error, info.componentStack);
    reportRenderError(error, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex min-h-screen items-center justify-center bg-background p-6 text-foreground">
        <Card className="w-full max-w-md">
          <CardHeader>
            <CardTitle>Something broke</CardTitle>
            <CardDescription>Velmor hit an error and couldn't continue rendering this page.</CardDescription>
          </CardHeader>
          <CardContent>
            <pre className="whitespace-pre-wrap break-words rounded-md bg-surface-raised p-3 text-xs">
              {describe(this.state.error)}
            </pre>
          </CardContent>
          <CardFooter>
            <Button onClick={() => this.setState({ error: null, failed: false })}>Try again</Button>
            <Button variant="outline" onClick={() => window.location.reload()}>
              Reload app
            </Button>
          </CardFooter>
        </Card>
      </div>
    );
  }
}
