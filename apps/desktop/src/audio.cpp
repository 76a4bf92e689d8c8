/*
 * Defines the shared level; zero bits read back as 0.0f, silence.
 */
#include "src/audio.hpp"

namespace velmor::audio {

std::atomic<std::uint32_t> CURRENT_LEVEL{0};

}  // namespace velmor::audio
