#include "platform/linux/velmor_platform.h"

extern "C" {

// Linux desktops have no per-application microphone permission: any process of the
// user may open the sound server's sources.
int32_t velmor_mic_authorization_status(void) { return 3; }

bool velmor_mic_request_access(void) { return true; }

}  // extern "C"
