import { Lock } from "lucide-react";
import { Input } from "../../ui";

/** A one-time code field: digits only, at most `length` of them. */
export function OtpInput({
  value,
  onChange,
  length = 6,
}: {
  value: string;
  onChange: (code: string) => void;
  length?: number;
}) {
  return (
    <div className="relative">
      <Lock className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted" aria-hidden />
      <Input
        aria-label="Verification code"
        value={value}
        onChange={(event) => onChange(event.target.value.replace(/\D/g, "").slice(0, length))}
        placeholder={"0".repeat(length)}
        inputMode="numeric"
        autoComplete="one-time-code"
        autoFocus
        className="h-11 pl-9 text-center font-mono text-lg tracking-[0.5em]"
      />
    </div>
  );
}
