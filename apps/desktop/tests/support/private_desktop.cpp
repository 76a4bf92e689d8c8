/*
 * Starts the helper processes of a test's private desktop and points the environment variables of
 * this process at them. An X server and a session bus each report through a pipe where they can be
 * reached, and that text becomes the value of the variable clients read. Both starts run at most
 * once per process, and the outcome, good or bad, is kept for later calls. The XDG part needs no
 * process: it makes folders, registers a script as the address handler, and later reads back the
 * file that script appends to.
 */
#include "support/private_desktop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace velmor::testing {

// The helper dies with the test process (not before it: a display that vanished under
// a live GTK process brings that process down).
pid_t spawn_helper(std::vector<std::string> command, bool quiet) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The signal request comes before the parent check. A parent that died before the request would
  // never trigger the signal, and the changed parent id reveals that case.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  if (quiet) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  // The pointers refer to the strings in `command`, which stay alive until execvp replaces the
  // process image; execvp needs the closing null.
  std::vector<char*> argv;
  for (auto& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when execvp fails. The caller already has a valid process id by then, so a
  // missing program shows up as a helper that exits at once. _exit skips the exit handlers and
  // stream buffers copied from the test process.
  _exit(127);
}

namespace {

bool start_display() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  // -displayfd: the server picks a free display number and writes it to the pipe.
  pid_t server = spawn_helper({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1920x1080x24",
                        "-nolisten", "tcp"});
  // With this copy of the write end open, the read below would never see end of file if the server
  // died without writing a number.
  close(pipe_fds[1]);
  if (server < 0) {
    close(pipe_fds[0]);
    return false;
  }
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) return false;
  // A reply of "99" and a newline gives ":99". This must be set before the next helpers start,
  // since they inherit it.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  for (const char* helper : {"openbox", "xcompmgr"}) spawn_helper({helper});
  usleep(300'000);  // let the window manager take the display
  return true;
}

}  // namespace

bool use_private_session_bus() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    pid_t daemon = spawn_helper({"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(pipe_fds[1])});
    close(pipe_fds[1]);
    std::string address;
    char c;
    while (daemon > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') address += c;
    close(pipe_fds[0]);
    if (address.empty()) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ready = true;
  });
  return ready;
}

namespace {

std::filesystem::path opened_addresses_file;

// A program that writes its one argument to `log`, registered as the handler of web and
// mail addresses in the XDG directories just made.
void install_recording_browser(const std::filesystem::path& root) {
  // Set here for opened_addresses to read later. The file itself appears only when the script
  // first runs; until then the list is empty.
  opened_addresses_file = root / "opened-addresses.txt";
  auto program = root / "record-address";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_addresses_file.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  auto applications = root / "XDG_DATA_HOME" / "applications";
  std::filesystem::create_directories(applications);
  std::ofstream(applications / "velmor-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recording browser\nNoDisplay=true\nExec=" << program.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n";
  std::ofstream(root / "XDG_CONFIG_HOME" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=velmor-test-browser.desktop\n"
         "x-scheme-handler/https=velmor-test-browser.desktop\nx-scheme-handler/mailto=velmor-test-browser.desktop\n";
}

}  // namespace

void isolate_user_directories(const std::filesystem::path& root) {
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    std::filesystem::path dir = root / name;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv(name, dir.c_str(), 1);
  }
  // Comes after the loop because it writes into the data and config folders made there.
  install_recording_browser(root);
}

std::vector<std::string> opened_addresses() {
  std::vector<std::string> addresses;
  std::ifstream in(opened_addresses_file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) addresses.push_back(line);
  }
  return addresses;
}

bool use_private_display() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = start_display(); });
  return ready;
}

}  // namespace velmor::testing
