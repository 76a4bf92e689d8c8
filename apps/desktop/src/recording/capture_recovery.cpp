#include "src/recording/capture_recovery.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>
#include <mutex>
#include <utility>

#include "shell/json.hpp"
#include "shell/log.hpp"
#include "shell/runtime.hpp"
#include "src/recording/session.hpp"

namespace velmor::audio {

CaptureOutage::Steps CaptureOutage::on_check(const CaptureHealth& health, Clock::time_point now) {
  if (health.intact()) {
    *this = CaptureOutage();
    return {};
  }
  Steps steps;
  if (!in_outage_) {
    in_outage_ = true;
    steps.announce = true;
  }
  if (health.microphone_lost) {
    if (!microphone_since_) microphone_since_ = now;
  } else {
    // The microphone is back (the tap may still be missing): a later loss of it is a
    // new one, with its own limit.
    microphone_since_.reset();
    reported_ = false;
  }
  if (!last_reopen_ || now - *last_reopen_ >= kCaptureReopenInterval) {
    last_reopen_ = now;
    steps.reopen = true;
  }
  if (microphone_since_ && !reported_ && now - *microphone_since_ >= kCaptureResumeLimit) {
    reported_ = true;
    steps.report_unresumable = true;
  }
  return steps;
}

// --- the watch of a recording ------------------------------------------------------------------

namespace {

constexpr std::string_view kTarget = "velmor_lib::audio";

enum class Found { Busy, Ended, Checked };

struct Check {
  Found found = Found::Busy;
  CaptureHealth health;
};

// Looks at the recording's capture without waiting for the registry: a start holds it
// while it opens devices, and this runs on a runtime worker.
Check check_capture(const StopFlag& stop) {
  std::unique_lock lock(registry().mutex, std::try_to_lock);
  if (!lock.owns_lock()) return {};
  const Session* session = registry().recording(stop);
  if (session == nullptr) return {Found::Ended, {}};
  Check check{Found::Checked, {}};
  check.health.microphone_lost = session->stream->failure();
  check.health.system_audio_lost = session->system_audio && (!session->system || session->system->failed());
  return check;
}

struct Reopened {
  bool ended = false;         // the recording stopped meanwhile
  bool microphone = false;    // a new microphone stream replaced the lost one
  bool system_audio = false;  // a new tap replaced the lost one
  std::optional<std::string> microphone_error = std::nullopt;
};

// Opens what was lost anew and puts it in place of the lost parts. A part that cannot be
// opened yet stays as it is (lost) until the next try. Runs on the blocking pool.
Reopened reopen_lost_capture(const StopFlag& stop, bool microphone, bool system_audio) {
  Reopened result;
  SharedRing mic_buf;
  SharedRing sys_buf;
  std::uint32_t rate = 0;
  {
    std::lock_guard lock(registry().mutex);
    const Session* session = registry().recording(stop);
    if (session == nullptr) return {.ended = true};
    mic_buf = session->mic_buf;
    sys_buf = session->sys_buf;
    rate = session->sample_rate;
  }
  // Opened outside the registry lock, so a stop meanwhile never waits for the sound
  // server; and what is let go below (the lost parts, or new ones of a recording that
  // has ended) is released after the lock, since releasing waits for the server's thread.
  std::unique_ptr<audio_device::InputStream> stream;
  if (microphone) {
    auto opened = open_default_microphone(mic_buf, rate);
    if (opened) {
      stream = std::move(opened.value());
    } else {
      result.microphone_error = opened.error();
    }
  }
  std::optional<system_audio_capture::SystemCapture> tap;
  if (system_audio) {
    // A tap that cannot start yet (the server has no output yet, say) is tried again at
    // the next attempt, without a log line for every try.
    if (auto started = system_audio_capture::start_system_capture(sys_buf, rate)) tap.emplace(std::move(started.value()));
  }

  std::lock_guard lock(registry().mutex);
  Session* session = registry().recording(stop);
  if (session == nullptr) return {.ended = true};
  if (stream) {
    std::swap(session->stream, stream);
    result.microphone = true;
    if (session->system_audio) {
      // The system ring went on filling while the microphone was silent (the mixer only
      // drains it along with microphone samples): left as it is, the system channel would
      // lag behind the microphone for the rest of the recording.
      clear_ring(*session->sys_buf);
    }
  }
  if (tap) {
    std::swap(session->system, tap);
    result.system_audio = true;
  }
  return result;
}

std::string lost_parts(const CaptureHealth& health) {
  if (health.microphone_lost && health.system_audio_lost) return "microphone and system audio";
  return health.microphone_lost ? "microphone" : "system audio";
}

rt::Task<void> watch_capture(shell::AppHandle app, StopFlag stop, std::string meeting_id) {
  rt::asio::steady_timer timer(co_await rt::asio::this_coro::executor);
  CaptureOutage outage;
  std::string cause;  // why the microphone is missing, as last learnt
  while (!stop->load()) {
    timer.expires_after(kCaptureCheckPeriod);
    co_await timer.async_wait(rt::asio::use_awaitable);
    if (stop->load()) break;
    const Check check = check_capture(stop);
    if (check.found == Found::Ended) break;
    if (check.found == Found::Busy) continue;

    const CaptureHealth& health = check.health;
    const CaptureOutage::Steps steps = outage.on_check(health, CaptureOutage::Clock::now());
    if (health.microphone_lost && (steps.announce || cause.empty())) cause = *health.microphone_lost;
    if (steps.announce) {
      log::warn(kTarget, "audio · capture lost ({}): {} — reopening it when the sound server is back", lost_parts(health),
                health.microphone_lost.value_or("the system-audio tap stopped delivering"));
    }
    bool microphone_back = false;
    if (steps.reopen) {
      auto reopen = [stop, microphone = health.microphone_lost.has_value(), system_audio = health.system_audio_lost] {
        return reopen_lost_capture(stop, microphone, system_audio);
      };
      const Reopened reopened = co_await rt::spawn_blocking(std::move(reopen));
      if (reopened.ended) break;
      if (reopened.microphone) log::info(kTarget, "audio · microphone reopened · meeting={}", meeting_id);
      if (reopened.system_audio) log::info(kTarget, "audio · system-audio tap reopened · meeting={}", meeting_id);
      if (reopened.microphone_error) cause = *reopened.microphone_error;
      microphone_back = reopened.microphone;
    }
    if (steps.report_unresumable && !microphone_back) {
      // The live page shows transcription as stopped and the end warns that the
      // transcript may be incomplete; the recording stays, so ending it still saves what
      // was captured, and the microphone is still reopened if the server comes back.
      log::warn(kTarget, "audio · microphone not back after {}s: {} — no words are being captured", kCaptureResumeLimit.count(),
                cause);
      (void)app.emit("transcript_error",
                     Json{{"meeting_id", meeting_id},
                          {"message", fmt::format("The microphone was lost and could not be reopened ({}). "
                                                  "Words spoken now are not captured.",
                                                  cause)}});
    }
  }
}

}  // namespace

void spawn_capture_watch(shell::AppHandle app, StopFlag stop, std::string meeting_id) {
  rt::spawn(watch_capture(std::move(app), std::move(stop), std::move(meeting_id)));
}

}  // namespace velmor::audio
