// The window costs of the real application (release build) against a bare GTK + WebKitGTK
// window (bare_web_window, with the application's hardware-acceleration policy) measured in
// the same run on the same private display. Each side is started several times, taking
// turns, so that the machine's load falls on both; the medians are compared.
//
// First paint, from the process's start:
//   - first content: the page's first contentful paint (its Paint Timing entry, read the same
//     way from both pages). The application's first frame is its static splash. Target:
//     application ≤ 1.1 × bare window.
//   - the sign-in form fully painted: the signed-out window's form in the document, the web
//     fonts it uses loaded and a frame painted after that, against the bare page's first
//     contentful paint (all there is to it). Target ≤ 1.5 ×.
//
// Memory: the proportional set size (PSS) of the process and every process it started
// (WebKit's web and network processes), so shared pages count once, a few seconds after a
// fresh launch without automation: the signed-out main window against the bare window,
// target ≤ 1.25 ×. Then the main window and the recording pill while recording (the
// application driven through the recording road) against the main window alone with the
// interface the recording runs in: signed in, on its home page. Target ≤ 1.1 ×: recording
// and the pill add little to the window a user records from. The signed-out window is no
// such yardstick: it loads only the sign-in pages, so the lighter it gets, the larger a
// ratio to it; that ratio is printed beside, as is what the pill itself adds (main window
// recording, then with the pill). Both sides are measured as a user who signed in earlier
// starts the application: a fresh launch on the stored session, like the signed-out
// figure. Signing in within the same process leaves the sign-in pages' code and garbage
// behind; the home page's memory that way is printed beside. Last, with all four windows
// open, how many web processes serve them (one).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "support/private_desktop.hpp"
#include "support/pulse_harness.hpp"
#include "support/recording_road.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace {

using namespace std::chrono_literals;
using velmor::Json;
namespace bench = velmor::bench;
namespace testing = velmor::testing;

constexpr int kRuns = 7;
constexpr double kFirstContentTarget = 1.1;
constexpr double kSignInTarget = 1.5;
constexpr double kMainMemoryTarget = 1.25;
constexpr double kPillMemoryTarget = 1.1;
// From a fresh launch to the memory reading: the page's start-up work and its first
// collections have settled by then.
constexpr auto kMemoryAfterStart = 8s;
// Long enough for a page's start-up work and its first collections to settle.
constexpr auto kSettle = 4s;

// The same question the bare window asks its own page: its first contentful paint and the
// start of its navigation, in milliseconds since the epoch.
constexpr const char* kFirstPaintScript =
    "const entry = performance.getEntriesByName('first-contentful-paint')[0];"
    "return entry ? [performance.timeOrigin + entry.startTime, performance.timeOrigin] : null;";

// Run as soon as the application's page answers: watches for the sign-in form and notes
// when it has been painted with its fonts, in milliseconds since the epoch. Whether the
// form was there already when the watch began (then its time is unknown) is noted too.
constexpr const char* kWatchSignInScript =
    "if (!window.__benchSignIn) {"
    "  const shown = () => location.pathname === '/sign-in' && !!document.querySelector('input[type=email]');"
    "  window.__benchSignInEarly = shown();"
    "  window.__benchSignIn = new Promise((painted) => {"
    "    const check = () => {"
    "      if (!shown()) return;"
    "      observer.disconnect();"
    "      document.fonts.ready.then(() => requestAnimationFrame(() => setTimeout(() =>"
    "        painted(performance.timeOrigin + performance.now()), 0)));"
    "    };"
    "    const observer = new MutationObserver(check);"
    "    observer.observe(document, {subtree: true, childList: true});"
    "    check();"
    "  });"
    "}"
    "return true;";
constexpr const char* kSignInPaintedScript = "return [await window.__benchSignIn, window.__benchSignInEarly];";

// A page's first paints, in milliseconds after its process started.
struct FirstPaint {
  double content_ms = 0;     // the first contentful paint
  double navigation_ms = 0;  // the start of the page's navigation
  double sign_in_ms = 0;     // the sign-in form fully painted; the application only
  bool sign_in_early = false;
};

std::filesystem::path beside_this_program(const std::string& name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// Ends a process tree: the root first (the application ends its WebKit processes), then
// whatever is left of it.
void end_tree(testing::ChildProcess& root) {
  const auto tree = bench::process_tree(root.pid());
  root.stop();
  for (pid_t pid : tree) {
    if (!testing::wait_for_exit(pid, 5s)) kill(pid, SIGKILL);
  }
}

void sleep_until_after_start(pid_t pid, std::chrono::milliseconds after) {
  const double started = bench::process_start_epoch_ms(pid);
  const double now = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  const double left = started + static_cast<double>(after.count()) - now;
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
}

// Starts the bare window, answers its first paint and, `kMemoryAfterStart` after its start,
// its memory; then ends it.
std::optional<std::pair<FirstPaint, bench::TreeMemory>> bare_window_run(const std::filesystem::path& output) {
  testing::ChildProcess bare = testing::spawn_process({beside_this_program("bare_web_window").string()}, {}, output);
  if (!bare.running()) return std::nullopt;
  const double started = bench::process_start_epoch_ms(bare.pid());
  std::optional<FirstPaint> paint;
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    std::ifstream file(output);
    std::string word;
    double painted = 0, navigated = 0;
    if (file >> word >> painted >> navigated && word == "first-contentful-paint") {
      paint = FirstPaint{painted - started, navigated - started};
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  if (!paint) {
    end_tree(bare);
    return std::nullopt;
  }
  sleep_until_after_start(bare.pid(), kMemoryAfterStart);
  const bench::TreeMemory memory = bench::tree_memory(bare.pid());
  end_tree(bare);
  return std::make_pair(*paint, memory);
}

// Starts the application through the driver, answers its first paints and ends it.
std::optional<FirstPaint> application_first_paint() {
  auto session = testing::WebDriverSession::start({beside_this_program("velmor").string(), {}, true});
  if (!session) {
    fmt::print("first paint: the application did not start: {}\n", session.error());
    return std::nullopt;
  }
  auto& page = *session.value();
  (void)page.run(kWatchSignInScript);
  const pid_t pid = page.application_pid();
  const double started = bench::process_start_epoch_ms(pid);
  std::optional<FirstPaint> first_paint;
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    auto painted = page.run(kFirstPaintScript);
    if (painted && painted.value().is_array()) {
      first_paint = FirstPaint{painted.value()[0].get<double>() - started, painted.value()[1].get<double>() - started};
      if (auto sign_in = page.run(kSignInPaintedScript); sign_in && sign_in.value().is_array()) {
        first_paint->sign_in_ms = sign_in.value()[0].get<double>() - started;
        first_paint->sign_in_early = sign_in.value()[1].get<bool>();
      }
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  session.value().reset();
  if (pid > 0 && !testing::wait_for_exit(pid, 10s)) kill(pid, SIGKILL);
  return first_paint;
}

// Starts the application as a user does (no automation), signed out, and answers its
// memory `kMemoryAfterStart` after its start; then ends it.
std::optional<bench::TreeMemory> application_memory(const std::filesystem::path& output) {
  testing::ChildProcess app = testing::spawn_process({beside_this_program("velmor").string()}, {}, output);
  if (!app.running()) return std::nullopt;
  sleep_until_after_start(app.pid(), kMemoryAfterStart);
  const bench::TreeMemory memory = bench::tree_memory(app.pid());
  const int web_processes = bench::count_named(app.pid(), "WebKitWebProcess");
  end_tree(app);
  if (web_processes == 0) return std::nullopt;
  return memory;
}

const char* verdict(bool met) { return met ? "MET" : "NOT MET"; }

double median_of(const std::vector<FirstPaint>& runs, double FirstPaint::*field) {
  std::vector<double> samples;
  for (const auto& run : runs) samples.push_back(run.*field);
  return bench::median(samples);
}

double ratio(double value, double yardstick) { return yardstick > 0 ? value / yardstick : 0; }

}  // namespace

int main() {
  testing::TempDir dir;
  testing::isolate_user_directories(dir.path());
  // A desktop session has a session bus; without one every process autolaunches its own.
  if (!testing::use_private_display() || !testing::use_private_session_bus()) {
    fmt::print("window costs: no private display and session bus\n");
    return 1;
  }

  // The two sides take turns: bare window, application (first paint), application (memory).
  std::vector<FirstPaint> bare_paints, app_paints;
  std::vector<double> bare_pss, bare_private, app_pss, app_private;
  for (int run = 0; run < kRuns; ++run) {
    auto bare = bare_window_run(dir.path() / fmt::format("bare-{}.out", run));
    if (!bare) {
      fmt::print("window costs: the bare window did not paint\n");
      return 1;
    }
    bare_paints.push_back(bare->first);
    bare_pss.push_back(bare->second.pss_mib);
    bare_private.push_back(bare->second.private_mib);
    if (auto painted = application_first_paint()) app_paints.push_back(*painted);
    if (auto memory = application_memory(dir.path() / fmt::format("app-{}.out", run))) {
      app_pss.push_back(memory->pss_mib);
      app_private.push_back(memory->private_mib);
    }
  }
  if (app_paints.empty() || app_pss.empty()) {
    fmt::print("window costs: the application did not start\n");
    return 1;
  }

  const double bare_content = median_of(bare_paints, &FirstPaint::content_ms);
  const double app_content = median_of(app_paints, &FirstPaint::content_ms);
  const double app_sign_in = median_of(app_paints, &FirstPaint::sign_in_ms);
  int early = 0;
  for (const auto& run : app_paints) early += run.sign_in_early ? 1 : 0;
  std::vector<double> bare_each, app_each, sign_in_each;
  for (const auto& run : bare_paints) bare_each.push_back(run.content_ms);
  for (const auto& run : app_paints) {
    app_each.push_back(run.content_ms);
    sign_in_each.push_back(run.sign_in_ms);
  }
  fmt::print("first paint from the process's start (medians of {} starts each; yardstick: the bare window's first "
             "contentful paint, {:.0f} ms):\n",
             kRuns, bare_content);
  fmt::print("  first content: application {:.0f} ms, ratio {:.2f} (target ≤ {:.2f}) {}\n", app_content,
             ratio(app_content, bare_content), kFirstContentTarget, verdict(ratio(app_content, bare_content) <= kFirstContentTarget));
  fmt::print("  sign-in form fully painted: application {:.0f} ms, ratio {:.2f} (target ≤ {:.2f}) {}{}\n", app_sign_in,
             ratio(app_sign_in, bare_content), kSignInTarget, verdict(ratio(app_sign_in, bare_content) <= kSignInTarget),
             early > 0 ? fmt::format(" ({} starts showed the form before it was watched: their time is late)", early) : "");
  fmt::print("  navigation starts at: application {:.0f} ms, bare window {:.0f} ms\n",
             median_of(app_paints, &FirstPaint::navigation_ms), median_of(bare_paints, &FirstPaint::navigation_ms));
  // The time from process start to navigation is mostly the platform's own (loading
  // libraries, launching WebKit's processes) and swings with the machine's load; from the
  // navigation on it is the page's.
  const auto after_navigation = [](const std::vector<FirstPaint>& runs, double FirstPaint::*field) {
    std::vector<double> samples;
    for (const auto& run : runs) samples.push_back(run.*field - run.navigation_ms);
    return bench::median(samples);
  };
  fmt::print("  from the navigation's start: first content: application {:.0f} ms, bare window {:.0f} ms; sign-in "
             "form fully painted {:.0f} ms\n",
             after_navigation(app_paints, &FirstPaint::content_ms), after_navigation(bare_paints, &FirstPaint::content_ms),
             after_navigation(app_paints, &FirstPaint::sign_in_ms));
  fmt::print("  each start: application [{:.0f}] ms, sign-in [{:.0f}] ms, bare window [{:.0f}] ms\n", fmt::join(app_each, ", "),
             fmt::join(sign_in_each, ", "), fmt::join(bare_each, ", "));

  const double bare_memory = bench::median(bare_pss);
  const double main_alone = bench::median(app_pss);
  fmt::print("memory (PSS of the process and its WebKit processes, {} s after a fresh launch, medians of {}; private "
             "pages alone in brackets):\n",
             std::chrono::duration_cast<std::chrono::seconds>(kMemoryAfterStart).count(), kRuns);
  fmt::print("  main window alone, signed out {:.0f} MiB [{:.0f}], bare window {:.0f} MiB [{:.0f}], ratio {:.2f} "
             "(target ≤ {:.2f}) {}\n",
             main_alone, bench::median(app_private), bare_memory, bench::median(bare_private), ratio(main_alone, bare_memory),
             kMainMemoryTarget, verdict(ratio(main_alone, bare_memory) <= kMainMemoryTarget));

  testing::RecordingRoad road(beside_this_program("velmor").string(), {testing::SttScript{}},
                              "The window benchmark keeps the microphone speaking while it measures.");
  if (!road.ready() || !road.sign_in()) {
    fmt::print("memory: the application did not get to its home page ({})\n", road.ready() ? road.state() : road.error());
    return 1;
  }
  std::this_thread::sleep_for(kSettle);
  const bench::TreeMemory home_after_sign_in = bench::tree_memory(road.app().application_pid());
  if (!road.relaunch()) {
    fmt::print("memory: the application did not start again signed in ({})\n", road.error());
    return 1;
  }
  const pid_t app = road.app().application_pid();
  std::this_thread::sleep_for(kSettle);
  const bench::TreeMemory home_fresh = bench::tree_memory(app);
  auto meeting = road.start_recording();
  if (!meeting) {
    fmt::print("memory: the recording did not start ({})\n", road.state());
    return 1;
  }
  std::this_thread::sleep_for(kSettle);
  const bench::TreeMemory recording = bench::tree_memory(app);
  if (auto shown = road.app().invoke("show_recording_pill"); !shown) {
    fmt::print("memory: the pill did not show: {}\n", shown.error());
    return 1;
  }
  std::this_thread::sleep_for(kSettle);
  const bench::TreeMemory with_pill = bench::tree_memory(app);

  (void)road.app().invoke("show_copilot_popout", Json{{"meetingId", *meeting}});
  (void)road.app().invoke("show_meeting_banner",
                          Json{{"meetingId", "bench"}, {"title", "Weekly planning"}, {"minutesUntil", 2}});
  std::this_thread::sleep_for(kSettle);
  const bench::TreeMemory four_windows = bench::tree_memory(app);
  const int web_processes = bench::count_named(app, "WebKitWebProcess");

  fmt::print("  main window signed in, home page: fresh launch {:.0f} MiB [{:.0f}]; right after signing in {:.0f} MiB "
             "[{:.0f}]\n",
             home_fresh.pss_mib, home_fresh.private_mib, home_after_sign_in.pss_mib, home_after_sign_in.private_mib);
  const double pill_ratio = ratio(with_pill.pss_mib, home_fresh.pss_mib);
  fmt::print("  main + pill while recording (fresh signed-in launch) {:.0f} MiB [{:.0f}], ratio to the main window alone "
             "signed in {:.2f} (target ≤ {:.2f}) {}; to the signed-out main window {:.2f}\n",
             with_pill.pss_mib, with_pill.private_mib, pill_ratio, kPillMemoryTarget, verdict(pill_ratio <= kPillMemoryTarget),
             ratio(with_pill.pss_mib, main_alone));
  fmt::print("    what the pill adds: main window recording {:.0f} MiB [{:.0f}], with the pill {:.0f} MiB, ratio {:.2f}\n",
             recording.pss_mib, recording.private_mib, with_pill.pss_mib, ratio(with_pill.pss_mib, recording.pss_mib));
  fmt::print("  all four windows {:.0f} MiB [{:.0f}] in {} web process{} (target 1) {}\n", four_windows.pss_mib,
             four_windows.private_mib, web_processes, web_processes == 1 ? "" : "es", verdict(web_processes == 1));
  return 0;
}
