import { useId, type InputHTMLAttributes, type ReactNode } from "react";
import { Input, Label } from "../../ui";

export interface FieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  /** Shown on the label's line, at the right (a "Forgot password?" link, say). */
  aside?: ReactNode;
  hint?: string | null;
}

export function Field({ label, aside, hint, ...inputProps }: FieldProps) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-center justify-between">
        <Label htmlFor={id}>{label}</Label>
        {aside}
      </div>
      <Input id={id} {...inputProps} />
      {hint && <p className="text-xs text-danger">{hint}</p>}
    </div>
  );
}

/** The e-mail address field of the account pages. */
export function EmailField({ value, onChange }: { value: string; onChange: (value: string) => void }) {
  return (
    <Field
      label="Email"
      type="email"
      required
      autoComplete="email"
      placeholder="you@company.com"
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}
