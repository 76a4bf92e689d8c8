// From a final leaving the speech-to-text side to its text painted in the live page, and to
// its row stored in the backend, in the real application (release build) with the backend
// stand-in on loopback. Reports the median and the worst of 30 finals; never fails on a time.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

#include "support/recording_road.hpp"

using namespace std::chrono_literals;
using velmor::Json;
namespace testing = velmor::testing;
namespace stt = velmor::testing::stt;

namespace {

constexpr int kFinals = 30;

std::string final_text(int i) { return fmt::format("final number {}", i); }

double wall_ms(std::chrono::system_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// Milliseconds since the epoch of an ISO 8601 UTC time with milliseconds ("…T10:00:00.123Z").
double iso_ms(const std::string& iso) {
  std::tm tm{};
  int millis = 0;
  if (sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
             &tm.tm_sec, &millis) < 6) {
    return -1;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<double>(timegm(&tm)) * 1000.0 + millis;
}

void report(const std::string& what, std::vector<double> samples) {
  if (samples.empty()) {
    fmt::print("{:<34} no samples\n", what);
    return;
  }
  std::sort(samples.begin(), samples.end());
  fmt::print("{:<34} median {:7.1f} ms   worst {:7.1f} ms   (n={})\n", what, samples[samples.size() / 2], samples.back(),
             samples.size());
}

std::string application_binary() {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / "velmor").string();
}

}  // namespace

int main() {
  testing::SttScript script{stt::wait_for_binary_frames(3)};
  for (int i = 0; i < kFinals; ++i) {
    script.push_back(stt::send_text(testing::stt_result(final_text(i), 0.5 + i * 0.4, true)));
    script.push_back(stt::pause(300ms));
  }
  testing::RecordingRoad road(application_binary(), {script},
                              "This benchmark speaks for a while so that the microphone keeps sending audio to the "
                              "service while it answers with one final after another, thirty times in a row.");
  if (!road.ready()) {
    fmt::print("transcript latency: could not start ({})\n", road.error());
    return 0;
  }
  if (!road.sign_in() || !road.start_recording()) {
    fmt::print("transcript latency: could not start a recording\n");
    return 0;
  }
  // The transcript sheet stays open; every final's paint time is noted once it is on screen.
  (void)road.page(
      "buttonStarting('View transcript').click(); window.__painted = {};"
      "new MutationObserver(() => requestAnimationFrame(() => {"
      "  const now = performance.timeOrigin + performance.now();"
      "  const text = document.querySelector('[data-testid=live-transcript]')?.textContent ?? '';"
      "  for (const m of text.matchAll(/final number (\\d+)/g)) window.__painted[m[1]] ??= now;"
      "})).observe(document.body, {subtree: true, childList: true, characterData: true}); return true;");
  road.page_until(fmt::format("return Object.keys(window.__painted).length >= {};", kFinals), 60s);

  auto painted = road.page("return window.__painted;").value();
  auto connections = road.service().connections();
  if (connections.empty() || connections[0].sent_at.size() < static_cast<std::size_t>(kFinals)) {
    fmt::print("transcript latency: the service sent too little\n");
    return 0;
  }
  for (int i = 0; i < 50 && road.rows("transcripts").size() < static_cast<std::size_t>(kFinals); ++i) std::this_thread::sleep_for(100ms);
  std::map<std::string, double> stored;
  for (const auto& row : road.rows("transcripts")) stored[row.value("text", "")] = iso_ms(row.value("created_at", ""));

  std::vector<double> to_paint, to_row;
  for (int i = 0; i < kFinals; ++i) {
    double sent = wall_ms(connections[0].sent_at[i]);
    if (auto p = painted.find(std::to_string(i)); p != painted.end()) to_paint.push_back(p->get<double>() - sent);
    if (auto s = stored.find(final_text(i)); s != stored.end() && s->second > 0) to_row.push_back(s->second - sent);
  }
  fmt::print("transcript latency (release build, stand-in on loopback):\n");
  report("final sent → text painted", to_paint);
  report("final sent → row stored", to_row);
  return 0;
}
