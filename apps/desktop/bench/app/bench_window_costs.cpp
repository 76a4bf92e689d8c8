// The window costs of the real application (release build) against a bare GTK + WebKitGTK
// window (bare_web_window) measured in the same run on the same private display.
//
// First paint: from the process's start to its page's first contentful paint (the page's
// Paint Timing entry: the first frame that shows text or an image), read the same way from
// both pages. Each side is started several times, alternately; the medians are compared.
// Target: application ≤ 1.1 × bare window. The application's first frame is its static
// splash; beside the ratio it reports when the interface itself has rendered (the signed-out
// window's sign-in form), which has no yardstick.
//
// Memory: the proportional set size (PSS) of the process and every process it started
// (WebKit's web and network processes), so shared pages count once: the main window
// alone, signed in on its home page, against the bare window; then the main window and
// the recording pill while recording against the main window alone. Target: main + pill
// while recording ≤ 1.15 × main alone. Last, with all four windows open, how many web
// processes serve them (one).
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

constexpr int kPaintRuns = 5;
constexpr double kPaintTarget = 1.1;
constexpr double kMemoryTarget = 1.15;
// Long enough for a page's start-up work and its first collections to settle.
constexpr auto kSettle = 4s;

// The same question the bare window asks its own page: its first contentful paint and the
// start of its navigation, in milliseconds since the epoch.
constexpr const char* kFirstPaintScript =
    "const entry = performance.getEntriesByName('first-contentful-paint')[0];"
    "return entry ? [performance.timeOrigin + entry.startTime, performance.timeOrigin] : null;";

// When the interface has rendered its first page, in milliseconds after the navigation began.
constexpr const char* kInterfaceRenderedScript =
    "while (!(location.pathname === '/sign-in' && document.querySelector('input[type=email]')))"
    "  await new Promise(next => setTimeout(next, 5));"
    "return performance.now();";

// A page's first paint and its navigation's start, in milliseconds after its process started:
// the start-up of the program and of WebKit, then the page's own.
struct FirstPaint {
  double paint_ms = 0;
  double navigation_ms = 0;
  double rendered_ms = 0;  // the interface's first page, after the navigation; the application only
};

std::filesystem::path beside_this_program(const std::string& name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

bool wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::filesystem::exists(fmt::format("/proc/{}", pid))) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

struct BareWindow {
  testing::ChildProcess process;
  FirstPaint first_paint;
};

std::optional<BareWindow> start_bare_window(const std::filesystem::path& output) {
  BareWindow bare;
  bare.process = testing::spawn_process({beside_this_program("bare_web_window").string()}, {}, output);
  if (!bare.process.running()) return std::nullopt;
  const double started = bench::process_start_epoch_ms(bare.process.pid());
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    std::ifstream file(output);
    std::string word;
    double painted = 0, navigated = 0;
    if (file >> word >> painted >> navigated && word == "first-contentful-paint") {
      bare.first_paint = {painted - started, navigated - started};
      return bare;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// The application's process below the driver that started it.
pid_t application_pid(testing::WebDriverSession& session) {
  return bench::child_named(session.driver_pid(), "velmor");
}

// Starts the application, answers its first paint and ends it.
std::optional<FirstPaint> application_first_paint() {
  auto session = testing::WebDriverSession::start({beside_this_program("velmor").string(), {}, true});
  if (!session) {
    fmt::print("first paint: the application did not start: {}\n", session.error());
    return std::nullopt;
  }
  const pid_t pid = application_pid(*session.value());
  const double started = bench::process_start_epoch_ms(pid);
  std::optional<FirstPaint> first_paint;
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    auto painted = session.value()->run(kFirstPaintScript);
    if (painted && painted.value().is_array()) {
      first_paint = FirstPaint{painted.value()[0].get<double>() - started, painted.value()[1].get<double>() - started};
      if (auto rendered = session.value()->run(kInterfaceRenderedScript); rendered && rendered.value().is_number()) {
        first_paint->rendered_ms = rendered.value().get<double>();
      }
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  session.value().reset();
  if (pid > 0 && !wait_for_exit(pid, 10s)) kill(pid, SIGKILL);
  return first_paint;
}

const char* verdict(bool met) { return met ? "MET" : "NOT MET"; }

struct Summary {
  double paint = 0, navigation = 0, rendered = 0;  // medians
  std::vector<double> paints;
};

Summary summarize(const std::vector<FirstPaint>& runs) {
  Summary summary;
  std::vector<double> navigations, rendered;
  for (const auto& run : runs) {
    summary.paints.push_back(run.paint_ms);
    navigations.push_back(run.navigation_ms);
    rendered.push_back(run.rendered_ms);
  }
  summary.paint = bench::median(summary.paints);
  summary.navigation = bench::median(navigations);
  summary.rendered = bench::median(rendered);
  return summary;
}

}  // namespace

int main() {
  testing::TempDir dir;
  testing::isolate_user_directories(dir.path());
  // A desktop session has a session bus; without one every process autolaunches its own.
  if (!testing::use_private_display() || !testing::use_private_session_bus()) {
    fmt::print("window costs: no private display and session bus\n");
    return 1;
  }

  // First paint, the two sides taking turns so that the machine's load falls on both.
  std::vector<FirstPaint> bare_paints, app_paints;
  std::optional<BareWindow> bare;
  for (int run = 0; run < kPaintRuns; ++run) {
    if (bare) bare->process.stop();
    bare = start_bare_window(dir.path() / fmt::format("bare-{}.out", run));
    if (!bare) {
      fmt::print("first paint: the bare window did not paint\n");
      return 1;
    }
    bare_paints.push_back(bare->first_paint);
    if (run + 1 < kPaintRuns) bare->process.stop();
    if (auto painted = application_first_paint()) app_paints.push_back(*painted);
  }
  const Summary bare_paint = summarize(bare_paints);
  const Summary app_paint = summarize(app_paints);
  const double paint_ratio = bare_paint.paint > 0 ? app_paint.paint / bare_paint.paint : 0;
  fmt::print("first paint (median of {} starts each): application {:.0f} ms, bare window {:.0f} ms, ratio {:.2f} "
             "(target ≤ {:.2f}) {}\n",
             kPaintRuns, app_paint.paint, bare_paint.paint, paint_ratio, kPaintTarget, verdict(paint_ratio <= kPaintTarget));
  fmt::print("  navigation starts at: application {:.0f} ms, bare window {:.0f} ms\n", app_paint.navigation,
             bare_paint.navigation);
  fmt::print("  each start: application [{:.0f}] ms, bare window [{:.0f}] ms\n", fmt::join(app_paint.paints, ", "),
             fmt::join(bare_paint.paints, ", "));
  fmt::print("  the application's splash, then its sign-in page {:.0f} ms after the navigation began\n",
             app_paint.rendered);

  // The last bare window has settled meanwhile.
  const bench::TreeMemory bare_memory = bench::tree_memory(bare->process.pid());
  bare->process.stop();

  testing::RecordingRoad road(beside_this_program("velmor").string(), {testing::SttScript{}},
                              "The window benchmark keeps the microphone speaking while it measures.");
  if (!road.ready() || !road.sign_in()) {
    fmt::print("memory: the application did not get to its home page ({})\n", road.ready() ? road.state() : road.error());
    return 1;
  }
  const pid_t app = application_pid(road.app());
  std::this_thread::sleep_for(kSettle);
  const bench::TreeMemory main_alone = bench::tree_memory(app);

  auto meeting = road.start_recording();
  if (!meeting) {
    fmt::print("memory: the recording did not start ({})\n", road.state());
    return 1;
  }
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

  const double main_ratio = bare_memory.pss_mib > 0 ? main_alone.pss_mib / bare_memory.pss_mib : 0;
  const double pill_ratio = main_alone.pss_mib > 0 ? with_pill.pss_mib / main_alone.pss_mib : 0;
  fmt::print("memory (PSS of the process and its WebKit processes; private pages alone in brackets):\n");
  fmt::print("  main window alone {:.0f} MiB [{:.0f}], bare window {:.0f} MiB [{:.0f}], ratio {:.2f}\n", main_alone.pss_mib,
             main_alone.private_mib, bare_memory.pss_mib, bare_memory.private_mib, main_ratio);
  fmt::print("  main + pill while recording {:.0f} MiB [{:.0f}], ratio to main alone {:.2f} (target ≤ {:.2f}) {}\n",
             with_pill.pss_mib, with_pill.private_mib, pill_ratio, kMemoryTarget, verdict(pill_ratio <= kMemoryTarget));
  fmt::print("  all four windows {:.0f} MiB [{:.0f}] in {} web process{} (target 1) {}\n", four_windows.pss_mib,
             four_windows.private_mib, web_processes, web_processes == 1 ? "" : "es", verdict(web_processes == 1));
  return 0;
}
