// The entry script stays small: the stylesheet, and the wait for the splash to be painted;
// the interface itself is a chunk fetched after that.
import "./styles.css";
import { splashPainted } from "./app/startup/bootSplash";
import { installImmediateTasks } from "./lib/immediateTasks";

installImmediateTasks();

void splashPainted()
  .then(() => import("./app/start"))
  .then((start) => start.startInterface());
