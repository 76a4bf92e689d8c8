// Runs the backend stand-in on its own, for trying the interface by hand:
//   npm start -- [port]    (in apps/local-backend)
// then build or serve the interface with VITE_BACKEND_URL and VITE_BACKEND_ANON_KEY as printed.
import { startBackendStandIn } from "./index";

const port = Number(process.argv[2] ?? 54321);
const standIn = await startBackendStandIn(
  {
    tables: { profiles: [] },
    ownerColumns: { profiles: "id" },
    auth: {
      autoconfirm: true,
      minPasswordLength: 12,
      newUserRows: [
        {
          table: "profiles",
          row: {
            id: "$user.id",
            email: "$user.email",
            full_name: "$user.user_metadata.full_name",
            onboarding_completed_at: new Date().toISOString(),
          },
        },
      ],
    },
  },
  port,
);
console.log(`VITE_BACKEND_URL=${standIn.url}`);
console.log(`VITE_BACKEND_ANON_KEY=${standIn.anonKey}`);
const stop = () => void standIn.stop().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
