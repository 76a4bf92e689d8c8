// Small pieces the after-meeting pages share.
import { ArrowLeft, Search } from "lucide-react";
import { useBackNavigation } from "../../lib/useBackNavigation";
import { Button, Input } from "../../ui";

/** "Back" to where the user came from, else to `fallback`. */
export function BackButton({ fallback }: { fallback: string }) {
  const back = useBackNavigation(fallback);
  return (
    <Button variant="ghost" size="sm" onClick={back}>
      <ArrowLeft className="h-4 w-4" aria-hidden /> Back
    </Button>
  );
}

/** A search box with its icon. */
export function SearchField({ placeholder, value, onChange }: { placeholder: string; value: string; onChange: (value: string) => void }) {
  return (
    <div className="relative w-64">
      <Search className="absolute left-2 top-2.5 h-4 w-4 text-muted" aria-hidden />
      <Input className="pl-8" placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}
