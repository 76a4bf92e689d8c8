#pragma once
// "updater": the self-update as pages reach it.
//   check -> null when there is nothing newer, else {version, currentVersion, date, body}
//   download -> null, once the release offered by the last check is downloaded and its
//     signature holds; download_and_install -> null, once it is also in place
//   install -> null, once the downloaded release is in place
// Downloads report their progress to the calling window as the event
// "updater://download-progress" (payloads: see `ProgressSink`). Restarting into the
// new program is "plugin:process|restart".
#include <memory>

#include "shell/plugin.hpp"
#include "shell/updater/updater.hpp"

namespace velmor::shell {

inline constexpr const char* kUpdaterProgressEvent = "updater://download-progress";

std::shared_ptr<Plugin> updater_plugin(updater::UpdaterSettings settings);

}  // namespace velmor::shell
