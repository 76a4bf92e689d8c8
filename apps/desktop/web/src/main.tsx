// The entry script stays small: the stylesheet, and the wait for the splash to be painted;
// the interface itself is a chunk fetched after that.
import "./styles.css";
import { splashPainted } from "./app/startup/bootSplash";
import { installImmediateTasks } from "./lib/immediateTasks";

installImmediateTasks();

// The text faces of the first page (the sign-in form: regular, medium and semibold) are
// fetched while the interface's script loads, rather than once the page has rendered.
for (const weight of [400, 500, 600]) document.fonts.load(`${weight} 1em Inter`).catch(() => {});

void splashPainted()
  .then(() => import("./app/start"))
  .then((start) => start.startInterface());
