import type { ReactNode } from "react";
import { Card, CardContent } from "../../ui";
import { SignOutButton } from "./SignOutButton";

/** The centred column of the two-step pages: heading, the card, what goes under it, sign-out. */
export function MfaPageFrame({
  width,
  heading,
  children,
  below,
}: {
  /** The column's largest width, as a Tailwind class. */
  width: string;
  heading: ReactNode;
  children: ReactNode;
  below?: ReactNode;
}) {
  return (
    <div className="min-h-screen bg-background text-foreground">
      <main className={`mx-auto flex min-h-screen w-full ${width} flex-col justify-center gap-4 px-6 py-10`}>
        {heading}
        <Card>
          <CardContent className="pt-5">{children}</CardContent>
        </Card>
        {below}
        <div className="flex justify-center">
          <SignOutButton />
        </div>
      </main>
    </div>
  );
}
