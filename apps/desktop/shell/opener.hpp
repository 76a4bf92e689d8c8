#pragma once
// Opens an address in the system (the default browser, mail program or settings page).
// Only web pages, mail addresses and the systems' settings pages are opened: any other
// scheme (file:, a custom handler, a command) is refused, so a page cannot make the
// system run something of its choosing.
#include <string_view>

#include "shell/result.hpp"

namespace velmor::shell {

// True for http:, https:, mailto: and the settings-page schemes (x-apple.systempreferences:,
// ms-settings:); the schemes' case is ignored. An address with a control character
// (a NUL, a line break...) is refused whatever its scheme.
bool may_open_externally(std::string_view url);

// Opens the address with the desktop's default handler. Main thread or any thread.
Status open_externally(std::string_view url);

}  // namespace velmor::shell
