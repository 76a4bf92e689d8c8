#pragma once
// The meeting banner: a small always-on-top window that announces a meeting about to
// start and hands the action the user picks (join, record, both) to the main window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"
#include "src/companion/companion_placement.hpp"

namespace velmor::meeting_banner_window {

inline constexpr std::string_view kLabel = "meeting-banner";

// What one announcement shows, as the command receives it.
struct BannerRequest {
  std::string meeting_id;
  std::string title;
  std::int32_t minutes_until = 0;
  std::optional<std::string> meeting_url;
  std::optional<std::string> variant;  // "video" (exactly) or anything else: plain
  std::optional<std::string> source;   // "event" (exactly) or anything else: meeting
};

// Percent-encodes every byte of the UTF-8 text except ASCII letters, digits and "-._~",
// as %XX with upper-case hexadecimal digits.
std::string urlencoding_encode(std::string_view text);

// "id=…&title=…&minutes=…&variant=…&url=…&source=…": the banner page's query.
std::string banner_query(const BannerRequest& request);

// 140 logical pixels for the video banner, 128 otherwise.
double banner_height(const BannerRequest& request);

// Top right of the monitor, 16 logical pixels from its top and right edges; (904, 16)
// when the monitor is unknown.
shell::LogicalPosition banner_position(const std::optional<companion_placement::LogicalArea>& monitor);

// Everything the banner is created with.
shell::WindowSpec banner_spec(const BannerRequest& request, shell::LogicalPosition position);

// Creates the banner, or refreshes the open one in place (new size and page query, same
// position); fails with "create banner window: {}".
Status show_meeting_banner(const shell::AppHandle& app, const BannerRequest& request);

// Closes the banner if it exists; never fails.
void hide_meeting_banner(const shell::AppHandle& app);

// Raises "main", tells every window the chosen action ("meeting_action") and closes the
// banner; fails with "emit meeting_action: {}" and then leaves the banner open.
Status request_meeting_action(const shell::AppHandle& app, const std::string& action, const std::string& title,
                              const std::optional<std::string>& meeting_url);

}  // namespace velmor::meeting_banner_window
