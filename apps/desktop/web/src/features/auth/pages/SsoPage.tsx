import { Link, useNavigate } from "react-router";
import { openExternal } from "../../../native";
import { Button } from "../../../ui";
import { AuthLayout } from "../AuthLayout";

const SALES_CONTACT = "sales@velmor.app";

export function SsoPage() {
  const navigate = useNavigate();
  return (
    <AuthLayout
      title="Single sign-on"
      description="Use your company's identity provider."
      footer={
        <Link to="/sign-in" className="text-accent hover:underline">
          Back to sign in
        </Link>
      }
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="rounded-md bg-surface-raised p-3 text-center">SSO is coming soon</p>
        <Button
          variant="accent"
          onClick={() => void openExternal(`mailto:${SALES_CONTACT}?subject=SSO%20interest`).catch(() => {})}
        >
          Contact sales
        </Button>
        <Button variant="ghost" onClick={() => void navigate("/sign-in")}>
          Use email instead
        </Button>
      </div>
    </AuthLayout>
  );
}
