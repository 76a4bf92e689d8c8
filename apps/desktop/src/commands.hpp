#pragma once
// The command dispatcher: maps the interface's command names to their bodies, reads
// their arguments, runs sync commands on the main thread and async ones on the shared
// runtime, and answers a JSON value or an error string. Also the small bodies.
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/invoke.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "src/lib.hpp"
#include "src/transcriber/deepgram.hpp"

namespace velmor {

struct CommandContext {
  shell::AppHandle app;
  ControlServerState& control_server;
  // Where recordings stream their audio: the build's speech-to-text host, or a test's.
  transcriber::deepgram::DeepgramEndpoint speech_to_text = transcriber::deepgram::DeepgramEndpoint::from_build_settings();
};

// Handles one invocation; false when the name is not a command of this application.
bool dispatch(const CommandContext& context, shell::Invocation& invocation);

namespace commands {

std::string ping(std::string_view message);
rt::Task<std::string> ping_native();
std::string app_version();
Result<control_server::ControlServerInfo> get_control_server_info(ControlServerState& state);
float get_audio_level();

}  // namespace commands
}  // namespace velmor
