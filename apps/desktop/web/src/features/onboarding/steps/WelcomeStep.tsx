import { BrandMark, Button } from "../../../ui";

const tiles = [
  ["Record + transcribe", "Mic and the other side of the call, captured locally."],
  ["Live AI co-pilot", "Ask questions and surface what you missed during the call."],
  ["Fill documents", "Pull contracts, NDAs, and intake forms from your conversation."],
  ["Action items, handled", "Decisions and to-dos straight into your calendar and tasks."],
] as const;

export function WelcomeStep({ next }: { next: () => void }) {
  return (
    <div className="text-center">
      <div className="mx-auto mb-6 inline-flex rounded-full p-4 shadow-[0_0_60px_rgba(120,140,255,0.35)]">
        <BrandMark size={68} />
      </div>
      <h1 className="text-3xl font-semibold">Welcome to Velmor</h1>
      <p className="mx-auto mt-3 max-w-lg text-muted-foreground">
        A calm desktop companion for the work around your meetings — the recording, the recap, the follow-ups, and the
        paperwork.
      </p>
      <div className="mt-8 grid grid-cols-2 gap-3 text-left">
        {tiles.map(([title, text]) => (
          <div key={title} className="rounded-lg border border-border bg-card p-4">
            <div className="font-medium">{title}</div>
            <p className="mt-1 text-sm text-muted-foreground">{text}</p>
          </div>
        ))}
      </div>
      <p className="mt-6 text-sm text-muted-foreground">A couple of minutes to set up the basics.</p>
      <Button className="mt-4" onClick={next}>
        Let's go
      </Button>
    </div>
  );
}
