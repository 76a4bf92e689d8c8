import { CheckCircle2 } from "lucide-react";
import { Button } from "../../../ui";

export function DoneStep({ next }: { next: () => void }) {
  return (
    <div className="text-center">
      <CheckCircle2 className="mx-auto h-14 w-14 text-emerald-400" aria-hidden />
      <h1 className="mt-4 text-2xl font-semibold">You're set up</h1>
      <p className="mx-auto mt-2 max-w-md text-muted-foreground">
        Velmor is ready. Your dashboard shows today's meetings and tasks, and the record button is always one click away.
      </p>
      <Button className="mt-6" onClick={next}>
        Enter Velmor
      </Button>
    </div>
  );
}
