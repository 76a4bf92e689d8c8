/*
 * Shows, refreshes and closes the meeting banner, and passes on the action picked in it. The
 * request reaches the page through its query string: banner_query builds it for a new window's
 * address as well as for the script that reloads an open one, so both show the same data. Position
 * and size are computed here, and the height depends on the variant. An action goes out as an
 * event to the windows, after which the banner is closed.
 */
#include "src/companion/meeting_banner_window.hpp"

#include <fmt/format.h>

#include "src/lib.hpp"

namespace velmor::meeting_banner_window {
namespace {

constexpr double kWidth = 360;
constexpr double kMargin = 16;
// The same point banner_position gives for an area 1280 wide at the origin: 1280 - 360 - 16 = 904,
// with the top margin of 16.
constexpr shell::LogicalPosition kFallback{904, 16};

// An absent variant compares unequal to the text, so it counts as plain without a separate check.
bool is_video(const BannerRequest& request) { return request.variant == "video"; }

bool is_unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: "é" (C3 A9)
// gives "%C3%A9", and a space gives "%20".
std::string urlencoding_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed; without this cast a byte above 7F could turn into a negative index
    // into kHex.
    auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0xF]);
    }
  }
  return encoded;
}

std::string banner_query(const BannerRequest& request) {
  // The three free texts are encoded; the rest is a number or one of two fixed words, so no value
  // can add a separator or a quote of its own.
  return fmt::format("id={}&title={}&minutes={}&variant={}&url={}&source={}", urlencoding_encode(request.meeting_id),
                     urlencoding_encode(request.title), request.minutes_until, is_video(request) ? "video" : "plain",
                     urlencoding_encode(request.meeting_url.value_or("")),
                     request.source == "event" ? "event" : "meeting");
}

double banner_height(const BannerRequest& request) { return is_video(request) ? 140 : 128; }

shell::LogicalPosition banner_position(const std::optional<companion_placement::LogicalArea>& monitor) {
  if (!monitor) return kFallback;
  return {monitor->x + monitor->width - kWidth - kMargin, monitor->y + kMargin};
}

shell::WindowSpec banner_spec(const BannerRequest& request, shell::LogicalPosition position) {
  shell::WindowSpec spec;
  spec.label = std::string(kLabel);
  spec.page = "meeting-banner?" + banner_query(request);
  spec.title = "Velmor — meeting starting";
  spec.inner_size = {kWidth, banner_height(request)};
  spec.position = position;
  spec.decorations = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.resizable = false;
  spec.shadow = false;
  return spec;
}

Status show_meeting_banner(const shell::AppHandle& app, const BannerRequest& request) {
  if (auto banner = app.get_window(kLabel)) {
    // A second announcement replaces the first in the same window: new size and query,
    // same place. The query holds only unreserved characters and escapes, so it cannot
    // leave the script's string.
    (void)banner->show();
    (void)banner->set_always_on_top(true);
    (void)banner->set_size({kWidth, banner_height(request)});
    (void)banner->eval(fmt::format("window.location.hash = ''; window.location.search = '?{}'", banner_query(request)));
    return ok_status();
  }
  auto spec = banner_spec(request, banner_position(companion_placement::main_monitor_area(app)));
  if (auto created = app.create_window(spec); !created) {
    return Err{fmt::format("create banner window: {}", created.error())};
  }
  return ok_status();
}

void hide_meeting_banner(const shell::AppHandle& app) {
  if (auto banner = app.get_window(kLabel)) (void)banner->close();
}

Status request_meeting_action(const shell::AppHandle& app, const std::string& action, const std::string& title,
                              const std::optional<std::string>& meeting_url) {
  raise_main_window(app);
  // An absent address is sent as an explicit null, so listeners find the "meetingUrl" key either
  // way.
  Json payload{{"action", action}, {"meetingUrl", meeting_url ? Json(*meeting_url) : Json(nullptr)}, {"title", title}};
  if (auto emitted = app.emit("meeting_action", payload); !emitted) {
    return Err{fmt::format("emit meeting_action: {}", emitted.error())};
  }
  hide_meeting_banner(app);
  return ok_status();
}

}  // namespace velmor::meeting_banner_window
