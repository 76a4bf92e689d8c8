import { useAuthStore } from "../../stores/authStore";
import { Button } from "../../ui";

/** Leaves a half-signed-in session; the route guard then shows the sign-in page. */
export function SignOutButton() {
  const signOut = useAuthStore((state) => state.signOut);
  return (
    <Button variant="ghost" size="sm" onClick={() => void signOut({ ask: true })}>
      Sign out
    </Button>
  );
}
