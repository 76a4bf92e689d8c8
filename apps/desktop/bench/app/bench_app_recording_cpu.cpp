// What a recording costs the whole application, as the user runs it: the release
// application started through WebDriver on a private display, signed in, recording a
// meeting from its live page with the echo canceller (speech on the microphone and on the
// speakers, a local TLS speech service) and with the recording pill shown. Its processor
// time, of the native process and of the whole process tree (WebKit's web and network
// processes), is compared with the floor measured in the same run and the same sound
// server: two plain `pacat` record streams on the same two sources plus the canceller alone
// on the same amount of audio (bench/support/recording_floor.hpp).
//
// Several windows, each with the floor measured over the same seconds; the medians are
// reported. Targets: native ≤ 1.3 × floor, whole tree ≤ 2.0 × floor, once the recording
// runs steadily. For about its first minute WebKit's web process also compiles the pages'
// hot code (its JIT threads took 7–24 % of its processor time then, 0.4–2.3 % after); a
// meeting lasts far longer and the floor has no such start, so the verdict is read from
// the steady state and the first minute's ratios are printed beside it. The recording road
// without windows is bench_recording_cpu.
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "bench/support/recording_floor.hpp"
#include "support/recording_road.hpp"

namespace {

using namespace std::chrono_literals;
namespace bench = velmor::bench;
namespace testing = velmor::testing;

constexpr int kWindows = 5;
constexpr auto kWindow = 8s;
// The live page's start-up work, the pill's first paint and the first connection settle.
constexpr auto kSettle = 4s;
// From the pill's showing to the steady state: the web process's code is compiled by then.
constexpr auto kWarmUp = 60s;
constexpr int kFirstMinuteWindows = 3;
constexpr double kNativeTarget = 1.3;
constexpr double kTreeTarget = 2.0;

// Long enough to keep the microphone and the speakers speaking through every window.
std::string long_speech() {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text += "The quarterly numbers look good, but the pipeline review has to move to Thursday. "
            "Could you send the draft before the call, and add the open questions at the end? ";
  }
  return text;
}

std::filesystem::path beside_this_program(const std::string& name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

const char* verdict(bool met) { return met ? "MET" : "NOT MET"; }

struct Window {
  double seconds = 0;
  double native = 0, tree = 0, streams = 0, canceller = 0;
  std::map<std::string, double> by_program;
  double floor() const { return streams + canceller; }
};

}  // namespace

int main() {
  testing::RecordingRoad road(beside_this_program("velmor").string(), {testing::SttScript{}}, long_speech());
  if (!road.ready() || !road.sign_in()) {
    fmt::print("application recording CPU: the application did not get to its home page ({})\n",
               road.ready() ? road.state() : road.error());
    return 1;
  }
  auto meeting = road.start_recording();
  if (!meeting) {
    fmt::print("application recording CPU: the recording did not start ({})\n", road.state());
    return 1;
  }
  testing::ChildProcess speakers = road.pulse().play(road.speech(), testing::PulseHarness::kSpeakers);
  if (auto shown = road.app().invoke("show_recording_pill"); !shown) {
    fmt::print("application recording CPU: the pill did not show: {}\n", shown.error());
    return 1;
  }
  const auto pill_shown = std::chrono::steady_clock::now();
  const pid_t app = road.app().application_pid();
  if (app <= 0) {
    fmt::print("application recording CPU: no application process\n");
    return 1;
  }
  auto capture = road.page(
      "return (document.querySelector('[data-tour=meeting-capture-status]')?.innerText ?? '').split('\\n').join(' · ');");
  std::this_thread::sleep_for(kSettle);
  // What animates in the main window while it records: each such animation repaints it.
  auto animations = road.page(
      "return document.getAnimations().map(a => (a.animationName ?? a.transitionProperty ?? '?') + '@' +"
      " (a.effect?.target?.className?.baseVal ?? a.effect?.target?.className ?? '').toString().slice(0, 60)).join(' | ');");

  auto measure = [&](int count) {
    std::vector<Window> measured;
    for (int round = 0; round < count; ++round) {
      bench::FloorStreams streams(road.pulse());
      std::this_thread::sleep_for(1s);
      const auto started = std::chrono::steady_clock::now();
      const double streams_before = streams.cpu_seconds();
      const double native_before = bench::process_cpu_seconds(app);
      const bench::TreeCpu tree_before = bench::tree_cpu(app);
      std::this_thread::sleep_for(kWindow);
      const bench::TreeCpu tree_after = bench::tree_cpu(app);
      Window window;
      window.native = bench::process_cpu_seconds(app) - native_before;
      window.streams = streams.cpu_seconds() - streams_before;
      window.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      window.tree = bench::tree_cpu_between(tree_before, tree_after);
      for (const auto& [pid, seconds] : tree_after) {
        auto before = tree_before.find(pid);
        window.by_program[bench::process_name(pid)] += seconds - (before == tree_before.end() ? 0.0 : before->second);
      }
      window.canceller = bench::canceller_cpu_seconds(window.seconds);
      measured.push_back(window);
    }
    return measured;
  };
  const std::vector<Window> first_minute = measure(kFirstMinuteWindows);
  std::this_thread::sleep_until(pill_shown + kWarmUp);
  const std::vector<Window> windows = measure(kWindows);

  auto median_over = [](const std::vector<Window>& set, auto value) {
    std::vector<double> samples;
    for (const auto& window : set) samples.push_back(value(window));
    return bench::median(samples);
  };
  auto median_of = [&](auto value) { return median_over(windows, value); };
  auto tree_to_floor = [](const Window& w) { return w.floor() > 0 ? w.tree / w.floor() : 0; };
  auto native_to_floor = [](const Window& w) { return w.floor() > 0 ? w.native / w.floor() : 0; };
  auto percent = [&](auto value) { return median_of([&](const Window& w) { return value(w) / w.seconds * 100; }); };
  const double native_ratio = median_of(native_to_floor);
  const double tree_ratio = median_of(tree_to_floor);

  fmt::print("application recording CPU ({}; main window on the live page, pill shown; medians of {} windows of {} s "
             "from {} s after the pill showed):\n",
             capture ? capture.value().get<std::string>() : "capture unknown", kWindows,
             std::chrono::duration_cast<std::chrono::seconds>(kWindow).count(),
             std::chrono::duration_cast<std::chrono::seconds>(kWarmUp).count());
  fmt::print("  floor (2 × pacat + speexdsp alone) {:.1f} % of a core [pacat {:.1f} %, speexdsp {:.1f} %]\n",
             percent([](const Window& w) { return w.floor(); }), percent([](const Window& w) { return w.streams; }),
             percent([](const Window& w) { return w.canceller; }));
  fmt::print("  native process {:.1f} %, ratio to the floor {:.2f} (target ≤ {:.1f}) {}\n",
             percent([](const Window& w) { return w.native; }), native_ratio, kNativeTarget,
             verdict(native_ratio <= kNativeTarget));
  fmt::print("  whole process tree {:.1f} %, ratio to the floor {:.2f} (target ≤ {:.1f}) {}\n",
             percent([](const Window& w) { return w.tree; }), tree_ratio, kTreeTarget, verdict(tree_ratio <= kTreeTarget));
  std::string programs;
  for (const auto& [name, seconds] : windows.front().by_program) {
    programs += fmt::format("{}{} {:.1f} %", programs.empty() ? "" : ", ", name,
                            percent([&](const Window& w) { return w.by_program.contains(name) ? w.by_program.at(name) : 0.0; }));
  }
  fmt::print("  by program: {}\n", programs);
  fmt::print("  in the recording's first minute, while the web process compiles its code: native / tree {:.2f} / {:.2f}\n",
             median_over(first_minute, native_to_floor), median_over(first_minute, tree_to_floor));
  fmt::print("  running in the main window: {}\n", animations ? animations.value().get<std::string>() : animations.error());
  fmt::print("  each window's ratios (native / tree): ");
  for (const auto& window : windows) {
    fmt::print("{:.2f}/{:.2f} ", window.native / window.floor(), window.tree / window.floor());
  }
  fmt::print("\n");
  return 0;
}
