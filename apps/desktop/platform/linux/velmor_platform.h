/* Native platform functions of the recorder, behind a small C interface so that another
 * platform's implementation can sit beside this one. Functions that can fail report it
 * through a caller-supplied error buffer and a null result. */
#ifndef VELMOR_PLATFORM_H
#define VELMOR_PLATFORM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- system-audio tap ----------------------------------------------------------------- */

/* Receives each captured buffer: interleaved 32-bit float samples, `frame_count` frames of
 * `channel_count` channels at `sample_rate` Hz (0 when the rate is unknown). Runs on a
 * native audio thread and must not unwind into its caller. */
typedef void (*velmor_tap_callback)(void* context, const float* samples, uint32_t frame_count,
                                    uint32_t channel_count, double sample_rate);

/* Starts capturing what the computer plays and calls `callback` with `context` for every
 * buffer. Answers an opaque handle, or NULL on failure. When `error_buffer` and
 * `error_buffer_len` are both non-zero the buffer is emptied at entry and, on failure,
 * receives a NUL-terminated description (truncated to the length). */
void* velmor_system_tap_start(velmor_tap_callback callback, void* context, char* error_buffer,
                              size_t error_buffer_len);

/* Stops the tap and releases everything its start created, including the handle. Once it
 * returns no callback runs any more. A NULL handle does nothing. */
void velmor_system_tap_stop(void* handle);

/* True once the tap has stopped delivering for good (its stream or the sound server
 * connection failed); a stopped tap is not restarted by itself. Does not block; callable
 * from any thread. A NULL handle answers false. */
bool velmor_system_tap_failed(void* handle);

/* --- microphone-in-use monitor ---------------------------------------------------------- */

/* Called when some process starts using the default input device. Runs on the monitor's
 * own thread, one call at a time, and must not unwind into its caller. */
typedef void (*velmor_mic_callback)(void* context);

/* Watches the default input device and calls `callback` with `context` each time it goes
 * from unused to used (not while it stays in use, and not when the default device changes
 * to one already in use). Answers an opaque handle, or NULL on failure. The error buffer
 * works as for the tap. */
void* velmor_mic_monitor_start(velmor_mic_callback callback, void* context, char* error_buffer,
                               size_t error_buffer_len);

/* Stops watching and releases the monitor; waits until no callback is in progress, and
 * none runs after it returns. A NULL handle does nothing. */
void velmor_mic_monitor_stop(void* handle);

/* True once the monitor has stopped watching for good (its sound server connection
 * failed, as when the server restarts); a failed monitor is not restarted by itself. Does
 * not block; callable from any thread. A NULL handle answers false. */
bool velmor_mic_monitor_failed(void* handle);

/* --- microphone authorisation ------------------------------------------------------------ */

/* The platform's audio-capture authorisation: 0 not determined, 1 restricted, 2 denied,
 * 3 authorised. Does not block. */
int32_t velmor_mic_authorization_status(void);

/* Asks the platform for audio-capture access (prompting the user when the answer is not
 * determined yet) and blocks until the answer is known. */
bool velmor_mic_request_access(void);

#ifdef __cplusplus
}
#endif

#endif /* VELMOR_PLATFORM_H */
