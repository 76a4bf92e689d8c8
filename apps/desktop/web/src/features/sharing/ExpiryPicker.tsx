// Seam: the tasks area's `DueDatePicker` answers a chosen day at 17:00 local; until it is on
// main this date field does the same.
import { atHour } from "../../lib/dates";
import { Button, Input } from "../../ui";

const two = (n: number) => String(n).padStart(2, "0");
const dayValue = (date: Date) => `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;

export function ExpiryPicker({ value, onChange, placeholder }: { value: Date | null; onChange: (date: Date | null) => void; placeholder: string }) {
  return (
    <div className="flex items-center gap-2">
      <Input
        type="date"
        aria-label={placeholder}
        title={placeholder}
        value={value ? dayValue(value) : ""}
        onChange={(event) => {
          const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(event.target.value);
          onChange(match ? atHour(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]))) : null);
        }}
      />
      {value ? (
        <Button type="button" variant="ghost" size="sm" onClick={() => onChange(null)}>
          Clear
        </Button>
      ) : (
        <span className="text-xs text-muted">{placeholder}</span>
      )}
    </div>
  );
}
