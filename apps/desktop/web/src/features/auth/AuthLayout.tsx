import { ShieldCheck } from "lucide-react";
import type { ReactNode } from "react";
import { BrandMark, Card, CardContent } from "../../ui";
import { AppVersionBadge } from "./AppVersionBadge";

export interface AuthLayoutProps {
  title: string;
  description?: ReactNode;
  footer?: ReactNode;
  children?: ReactNode;
}

/** The frame of the public account pages. */
export function AuthLayout({ title, description, footer, children }: AuthLayoutProps) {
  return (
    <div className="flex min-h-screen w-full items-center justify-center bg-background px-4 py-10 text-foreground">
      <div className="flex w-full max-w-[440px] flex-col items-center gap-5">
        <BrandMark size={44} />
        <div className="text-center">
          <h1 className="text-2xl font-semibold">{title}</h1>
          {description && <p className="mt-1.5 text-sm text-muted">{description}</p>}
        </div>
        {children && (
          <Card className="w-full">
            <CardContent className="p-6">{children}</CardContent>
          </Card>
        )}
        <p className="flex items-center gap-1.5 text-xs text-muted">
          <ShieldCheck className="h-3.5 w-3.5" aria-hidden />
          Encrypted at rest
        </p>
        {footer && <div className="text-sm text-muted">{footer}</div>}
      </div>
      <AppVersionBadge />
    </div>
  );
}
