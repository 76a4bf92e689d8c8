#pragma once
// Audio capture and processing: recording sessions, the microphone path and the level.
#include <atomic>
#include <bit>
#include <cstdint>

#include "shell/json.hpp"

namespace velmor::audio {

// The current input level (0..1) as the bit pattern of a 32-bit float. Written by the
// microphone callback and reset by the stop routine; read without locking.
extern std::atomic<std::uint32_t> CURRENT_LEVEL;

inline float current_level() { return std::bit_cast<float>(CURRENT_LEVEL.load(std::memory_order_relaxed)); }
inline void set_current_level(float level) {
  CURRENT_LEVEL.store(std::bit_cast<std::uint32_t>(level), std::memory_order_relaxed);
}

// The answer of a stop: how long the recording ran and how many channels it had.
struct StopRecordingResult {
  double duration_seconds = 0;
  std::uint16_t channels = 1;
};

inline Json to_json(const StopRecordingResult& r) {
  return Json{{"duration_seconds", r.duration_seconds}, {"channels", r.channels}};
}

}  // namespace velmor::audio
