// The entry script stays small: the wait for the splash to be painted; the interface
// itself, with its stylesheet, is a chunk fetched after that. The first frame needs only
// the splash's own few rules, which index.html carries.
import { splashPainted } from "./app/startup/bootSplash";
import { preloadFirstPageFaces } from "./app/startup/firstPageFaces";
import { installImmediateTasks } from "./lib/immediateTasks";

installImmediateTasks();

void splashPainted()
  .then(() => {
    preloadFirstPageFaces();
    return import("./app/start");
  })
  .then((start) => start.startInterface());
