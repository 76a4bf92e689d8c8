/*
 * Turns a named invocation from the interface into a call of a C++ body and answers it with JSON
 * or an error string. The dispatcher looks the name up in one constant table, then either runs a
 * sync body in place or spawns a task around an async one. Bodies read their arguments by name,
 * call into the recording, window and sign-in modules, and turn the outcome into a Result. Both
 * paths treat exceptions alike: bad arguments become plain error text, and anything else thrown by
 * a body is reported as a panic before the caller is answered.
 */
#include "src/commands.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "config/app_config.hpp"
#include "shell/command_args.hpp"
#include "shell/panic.hpp"
#include "src/recording/audio.hpp"
#include "src/companion/copilot_popout_window.hpp"
#include "src/recording/hw_probe.hpp"
#include "src/companion/meeting_banner_window.hpp"
#include "src/endpoints/oauth_loopback.hpp"
#include "src/companion/pill_window.hpp"
#include "src/transcriber/deepgram.hpp"

namespace velmor {
namespace {

using shell::CommandArgs;

// Sync bodies run on the main thread inside the dispatcher; async bodies run as a task
// on the shared runtime and read their own arguments there.
using SyncBody = Result<Json> (*)(const CommandContext&, const CommandArgs&);
using AsyncBody = rt::Task<Result<Json>> (*)(CommandContext, const CommandArgs&);

// One table row. Each row sets just one of the two pointers. The dispatcher tests async first and
// calls sync unchecked when async is null, so a row with neither would call a null function.
struct CommandSpec {
  std::string_view name;
  SyncBody sync = nullptr;
  AsyncBody async = nullptr;
};

// --- bodies ---------------------------------------------------------------------------

Result<Json> ping_body(const CommandContext&, const CommandArgs& args) {
  return Json(commands::ping(args.required_string("message")));
}

// Has nothing to wait for, yet answers through the task path, so it exercises run_async where ping
// exercises the direct path.
rt::Task<Result<Json>> ping_native_body(CommandContext, const CommandArgs&) {
  co_return Json(co_await commands::ping_native());
}

Result<Json> app_version_body(const CommandContext&, const CommandArgs&) { return Json(commands::app_version()); }

Result<Json> get_control_server_info_body(const CommandContext& context, const CommandArgs&) {
  auto info = commands::get_control_server_info(context.control_server);
  if (!info) return Err{info.error()};
  return control_server::to_json(info.value());
}

// The companion windows a recording keeps in step: the pill follows it, and its end
// closes the pill and the co-pilot pop-out.
audio::CompanionWindows recording_companion_windows() {
  // Filled by position: the order must match the fields of CompanionWindows, as nothing is named
  // here.
  return {pill_window::sync_pill_visibility, pill_window::hide_recording_pill,
          copilot_popout_window::hide_copilot_popout};
}

Result<Json> start_recording_body(const CommandContext& context, const CommandArgs& args) {
  // Optional arguments are passed on as read, with no default filled in here, so what an absent
  // one means is left to start_recording.
  audio::StartRequest request;
  request.meeting_id = args.required_string("meetingId");
  request.user_id = args.optional_string("userId");
  request.deepgram_token = args.optional_string("deepgramToken");
  request.keywords = args.optional_string_list("keywords");
  request.privacy_mode = args.optional_bool("privacyMode");
  request.aec_enabled = args.optional_bool("aecEnabled");
  transcriber::deepgram::DeepgramTranscriber engine(context.speech_to_text);
  auto started = audio::start_recording(context.app, engine, recording_companion_windows(), std::move(request));
  if (!started) return Err{started.error()};
  return audio::to_json(started.value());
}

// Runs as a task so that awaiting the stop does not hold up the main thread.
rt::Task<Result<Json>> stop_recording_body(CommandContext context, const CommandArgs&) {
  auto stopped = co_await audio::stop_recording(context.app);
  if (!stopped) co_return Err{stopped.error()};
  co_return audio::to_json(stopped.value());
}

Result<Json> current_session_meeting_id_body(const CommandContext&, const CommandArgs&) {
  // Having no session is a normal answer, JSON null, and not an error.
  auto meeting_id = audio::current_session_meeting_id();
  return meeting_id ? Json(*meeting_id) : Json(nullptr);
}

// The running recording's meeting and owner, or null: the main window takes over saving a
// recording only when the signed-in user started it.
Result<Json> current_session_owner_body(const CommandContext&, const CommandArgs&) {
  auto owner = audio::current_session_owner();
  if (!owner) return Json(nullptr);
  // An empty user_id is sent as null, so the page sees a missing owner plainly: meeting m1 without
  // a user gives {"meeting_id": "m1", "user_id": null}.
  return Json{{"meeting_id", owner->meeting_id},
              {"user_id", owner->user_id.empty() ? Json(nullptr) : Json(owner->user_id)}};
}

Result<Json> get_audio_level_body(const CommandContext&, const CommandArgs&) {
  return float_json(commands::get_audio_level());
}

Result<Json> list_audio_devices_body(const CommandContext&, const CommandArgs&) {
  auto devices = audio::list_audio_devices();
  if (!devices) return Err{devices.error()};
  // Starting from an explicit array makes an empty device list answer [] and not null.
  Json list = Json::array();
  for (const auto& device : devices.value()) list.push_back(audio::to_json(device));
  return list;
}

rt::Task<Result<Json>> probe_mic_body(CommandContext, const CommandArgs&) {
  auto answer = co_await audio::probe_mic();
  if (!answer) co_return Err{answer.error()};
  co_return Json(answer.value());
}

Result<Json> run_hardware_probe_body(const CommandContext&, const CommandArgs&) {
  return hw_probe::to_json(hw_probe::run_hardware_probe());
}

// A window operation's outcome as a command's answer: null, or its error text.
Result<Json> null_or_error(const Status& status) {
  if (!status) return Err{status.error()};
  return Json(nullptr);
}

Result<Json> show_recording_pill_body(const CommandContext& context, const CommandArgs&) {
  return null_or_error(pill_window::show_recording_pill(context.app));
}

Result<Json> hide_recording_pill_body(const CommandContext& context, const CommandArgs&) {
  // Unlike showing the pill, hiding it is answered with null without looking at an outcome.
  pill_window::hide_recording_pill(context.app);
  return Json(nullptr);
}

Result<Json> show_copilot_popout_body(const CommandContext& context, const CommandArgs& args) {
  return null_or_error(copilot_popout_window::show_copilot_popout(context.app, args.required_string("meetingId")));
}

Result<Json> hide_copilot_popout_body(const CommandContext& context, const CommandArgs&) {
  copilot_popout_window::hide_copilot_popout(context.app);
  return Json(nullptr);
}

Result<Json> show_meeting_banner_body(const CommandContext& context, const CommandArgs& args) {
  meeting_banner_window::BannerRequest request;
  request.meeting_id = args.required_string("meetingId");
  request.title = args.required_string("title");
  request.minutes_until = args.required_i32("minutesUntil");
  request.meeting_url = args.optional_string("meetingUrl");
  request.variant = args.optional_string("variant");
  request.source = args.optional_string("source");
  return null_or_error(meeting_banner_window::show_meeting_banner(context.app, request));
}

Result<Json> hide_meeting_banner_body(const CommandContext& context, const CommandArgs&) {
  meeting_banner_window::hide_meeting_banner(context.app);
  return Json(nullptr);
}

Result<Json> focus_main_and_open_meeting_body(const CommandContext& context, const CommandArgs& args) {
  return null_or_error(pill_window::focus_main_and_open_meeting(context.app, args.required_string("meetingId")));
}

Result<Json> request_meeting_action_body(const CommandContext& context, const CommandArgs& args) {
  // Reading into locals fixes the order in which arguments are checked. Inside the call below the
  // order would be unspecified, and so would be which of several bad arguments gets reported.
  std::string action = args.required_string("action");
  std::string title = args.required_string("title");
  std::optional<std::string> meeting_url = args.optional_string("meetingUrl");
  return null_or_error(meeting_banner_window::request_meeting_action(context.app, action, title, meeting_url));
}

rt::Task<Result<Json>> start_oauth_flow_body(CommandContext context, const CommandArgs& args) {
  std::string provider = args.required_string("provider");
  auto flow = co_await oauth_loopback::start_oauth_flow(context.app, std::move(provider));
  if (!flow) co_return Err{flow.error()};
  co_return oauth_loopback::to_json(flow.value());
}

// The command table of the whole application, in the interface's order.
constexpr CommandSpec kCommands[] = {
    {"ping", ping_body},
    {"ping_native", nullptr, ping_native_body},
    {"app_version", app_version_body},
    {"get_control_server_info", get_control_server_info_body},
    {"start_recording", start_recording_body},
    {"stop_recording", nullptr, stop_recording_body},
    {"current_session_meeting_id", current_session_meeting_id_body},
    {"current_session_owner", current_session_owner_body},
    {"get_audio_level", get_audio_level_body},
    {"list_audio_devices", list_audio_devices_body},
    {"probe_mic", nullptr, probe_mic_body},
    {"run_hardware_probe", run_hardware_probe_body},
    {"show_recording_pill", show_recording_pill_body},
    {"hide_recording_pill", hide_recording_pill_body},
    {"show_copilot_popout", show_copilot_popout_body},
    {"hide_copilot_popout", hide_copilot_popout_body},
    {"show_meeting_banner", show_meeting_banner_body},
    {"hide_meeting_banner", hide_meeting_banner_body},
    {"focus_main_and_open_meeting", focus_main_and_open_meeting_body},
    {"request_meeting_action", request_meeting_action_body},
    {"start_oauth_flow", nullptr, start_oauth_flow_body},
};

// A fault escaping a body is a panic: it is reported, and the caller gets its text
// instead of waiting forever for an answer.
Result<Json> panicked(std::string_view command) {
  // Must run inside a catch handler, because std::current_exception gives a null pointer
  // elsewhere. For ping the answer starts with "command ping panicked: ".
  report_panic(std::current_exception());
  return Err{fmt::format("command {} panicked: {}", command, describe_panic(std::current_exception()).message)};
}

// Parameters are taken by value because the coroutine frame must own them: the dispatcher returns,
// and its caller's invocation may be gone, while the task still runs.
rt::Task<void> run_async(AsyncBody body, CommandContext context, shell::Invocation invocation) {
  Result<Json> answer = Err{""};
  try {
    // Lives in this frame until the body finishes, so the reference the body receives stays valid
    // across its suspensions.
    CommandArgs args(invocation.command, invocation.args);
    answer = co_await body(context, args);
  } catch (const shell::InvalidArgs& e) {
    // InvalidArgs is caught ahead of the catch-all, so a bad argument answers its own text and is
    // not reported as a panic.
    answer = Err{e.what()};
  } catch (...) {
    answer = panicked(invocation.command);
  }
  // Kept outside the try: a throw from respond must not lead to a second answer, as an invocation
  // is answered once.
  invocation.respond(std::move(answer));
}

}  // namespace

// False leaves the invocation untouched, so the caller can still answer an unknown name. True
// means the command was taken, not that it succeeded: failures travel through respond, and an
// async answer may come after the return.
bool dispatch(const CommandContext& context, shell::Invocation& invocation) {
  // The match is exact and case-sensitive, and the first row wins, so a second row with the same
  // name would never be reached.
  auto spec = std::find_if(std::begin(kCommands), std::end(kCommands),
                           [&](const CommandSpec& c) { return c.name == invocation.command; });
  if (spec == std::end(kCommands)) return false;

  if (spec->async) {
    // The invocation is moved into the task, so the caller must not use it to answer afterwards.
    rt::spawn(run_async(spec->async, context, std::move(invocation)));
    return true;
  }
  Result<Json> answer = Err{""};
  try {
    CommandArgs args(invocation.command, invocation.args);
    // Runs to its end on the calling thread, so a slow sync body delays everything else there;
    // work that waits belongs in an async row.
    answer = spec->sync(context, args);
  } catch (const shell::InvalidArgs& e) {
    answer = Err{e.what()};
  } catch (...) {
    answer = panicked(invocation.command);
  }
  invocation.respond(std::move(answer));
  return true;
}

namespace commands {

std::string ping(std::string_view message) { return fmt::format("pong: {}", message); }

rt::Task<std::string> ping_native() { co_return "pong"; }

std::string app_version() { return std::string(config::app_config().identity.version); }

Result<control_server::ControlServerInfo> get_control_server_info(ControlServerState& state) {
  // Held until the return value has been copied out, so the caller reads its own ControlServerInfo
  // without the lock.
  auto guard = state.lock();
  if (guard.poisoned()) {
    return Err{fmt::format("control server state poisoned: {}", ControlServerState::kPoisonedDescription)};
  }
  // An empty optional must be turned away here, since dereferencing it below would be undefined.
  if (!guard->has_value()) return Err{"control server not yet initialized"};
  return **guard;
}

// A relaxed atomic load, so polling the level takes no lock.
float get_audio_level() { return audio::current_level(); }

}  // namespace commands
}  // namespace velmor
