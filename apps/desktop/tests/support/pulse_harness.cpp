/*
 * Runs a sound server as a child process and drives it through command-line tools, each started by
 * spawn_process and owned by a ChildProcess. The constructor redirects this process's environment
 * to the private socket before it starts the server; the destructor stops the server and then puts
 * the old values back. Queries and module loading go through pactl, which collects a tool's output
 * in a temporary file. Waiting is done by polling against a deadline on the steady clock.
 */
#include "support/pulse_harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace velmor::testing {
namespace {

using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An entry without '=' is returned whole, because substr accepts npos as a length: "HOME=/x" gives
// "HOME" and "DISPLAY" gives "DISPLAY". That lets a bare name match the variable it removes.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

// --- child processes ---------------------------------------------------------------------------

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

// The process held so far is stopped and reaped before the new id is taken over. The source is
// left with -1, so its destructor has nothing to stop and one process never has two owners.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { stop(); }

// Polls without blocking, at least once even with a zero time-out, which makes wait(0ms) a check
// for whether the process has ended. Once it has, the id is dropped, running() turns false and
// further calls return 0. Death by a signal is reported the way shells do it: SIGTERM, number 15,
// gives 143.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || done < 0) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// Watches the process's entry in /proc. An ended process keeps its entry until its own parent
// reaps it, so the wait covers that time as well.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::filesystem::exists(fmt::format("/proc/{}", pid))) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Blocks for up to five seconds after each signal. An object that holds no process, or whose
// process was already reaped by wait, returns at once, so an id the system may have reused is not
// signalled.
void ChildProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!wait(5s)) {
    kill(pid_, SIGKILL);
    wait(5s);
  }
  pid_ = -1;
}

// Builds the full environment for the child instead of changing this process's own. If the program
// cannot be started the result is an empty ChildProcess, whose wait returns 0 like a successful
// exit; running() tells the two apart as long as wait has not been called.
ChildProcess spawn_process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                           const std::optional<std::filesystem::path>& output) {
  std::vector<std::string> env;
  // Inherited entries that `extra_env` names are left out, so the child never sees both an old and
  // a new value for one variable.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string e(*entry);
    bool overridden = false;
    for (const auto& extra : extra_env) overridden = overridden || name_of(extra) == name_of(e);
    if (!overridden) env.push_back(std::move(e));
  }
  for (const auto& extra : extra_env) {
    if (extra.find('=') != std::string::npos) env.push_back(extra);  // a bare name only removes
  }

  // Both pointer arrays borrow from strings in `argv` and `env`, so `env` must not grow after this
  // point. Each array ends with a null, as posix_spawnp requires.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = output ? output->string() : "/dev/null";
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added: standard output is opened first and standard
  // error then becomes a copy of it, so both write to the same file at one shared position.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? ChildProcess(pid) : ChildProcess();
}

// --- the daemon ----------------------------------------------------------------------------------

PulseHarness::PulseHarness(VirtualMic mic, Outputs outputs) : mic_(std::move(mic)), outputs_(outputs) {
  const auto client_conf = dir() / "client.conf";
  std::ofstream(client_conf) << "autospawn = no\n";

  // Point this process (and the tools it starts) at the private daemon.
  const std::vector<std::pair<std::string, std::string>> env = {
      {"PULSE_SERVER", server()}, {"XDG_RUNTIME_DIR", dir().string()}, {"PULSE_CLIENTCONFIG", client_conf.string()}};
  for (const auto& [name, value] : env) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied into a string before setenv, which may invalidate the pointer from
    // getenv. A variable that was not set is saved as none, so that the destructor removes it
    // rather than leaving it empty.
    saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  // The result is not needed here: a failure leaves its text in error_, which is what ready()
  // looks at.
  start_daemon();
}

bool PulseHarness::start_daemon() {
  error_.clear();
  // With -n the server skips its default startup script and loads just the modules named here.
  // --daemonize=no keeps it a direct child, so the id in daemon_ is the server's own and stopping
  // it ends the server.
  std::vector<std::string> argv = {
      "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
      "--disallow-module-loading=no",
      fmt::format("--load=module-native-protocol-unix auth-anonymous=1 socket={}", (dir() / "native").string())};
  if (outputs_ == Outputs::Speakers) {
    argv.push_back(std::string("--load=module-null-sink sink_name=") + kSpeakers +
                   " sink_properties='device.description=\"Speakers\"'");
  }
  daemon_ = spawn_process(argv, daemon_env(), dir() / "pulseaudio.log");
  if (!daemon_.running()) {
    error_ = "could not start pulseaudio";
    return false;
  }
  // The server counts as up once it answers a pactl request. wait(0ms) ends the loop early if it
  // has already exited, and the log then goes into the error text.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!pactl({"info"})) {
    if (daemon_.wait(0ms) || std::chrono::steady_clock::now() >= deadline) {
      error_ = "pulseaudio did not come up: " + read_file(dir() / "pulseaudio.log");
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (outputs_ == Outputs::None) {
    // Without any sink there is nothing to feed a microphone through.
    if (!load_module({"module-sine-source", std::string("source_name=") + kMic, "rate=" + std::to_string(mic_.rate),
                      "frequency=440"}) ||
        !set_default_source(kMic)) {
      error_ = "could not create the sine microphone: " + read_file(dir() / "pulseaudio.log");
    }
    return ready();
  }
  // The source has to exist before it can be made the default, and the sinks before the keep-alive
  // players below can connect to them.
  if (!add_microphone(kMic, mic_) || !set_default_source(kMic)) {
    error_ = "could not create the virtual microphone: " + read_file(dir() / "pulseaudio.log");
    return false;
  }
  keep_alive(kMicFeed);
  keep_alive(kSpeakers);
  return true;
}

// The variables are restored in the body, after the server and its players have been stopped.
PulseHarness::~PulseHarness() {
  stop_daemon();
  for (const auto& [name, value] : saved_env_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

// The players go first, while their server is still there. Clearing the list also lets
// start_daemon fill it afresh.
void PulseHarness::stop_daemon() {
  keep_alives_.clear();
  daemon_.stop();
}

std::string PulseHarness::server() const { return "unix:" + (dir() / "native").string(); }

// Without a display or a session bus the daemon stays private: given an X display it
// would start (or join) the display's session bus and claim the bus name that only one
// daemon may hold.
std::vector<std::string> PulseHarness::daemon_env() const {
  return {"HOME=" + dir().string(), "XDG_CONFIG_HOME=" + (dir() / "config").string(), "DISPLAY",
          "DBUS_SESSION_BUS_ADDRESS"};
}

std::vector<std::string> PulseHarness::client_env() const {
  return {"PULSE_SERVER=" + server(),
          "XDG_RUNTIME_DIR=" + dir().string(),
          "PULSE_CLIENTCONFIG=" + (dir() / "client.conf").string(),
          "HOME=" + dir().string(),
          "DISPLAY",
          "DBUS_SESSION_BUS_ADDRESS"};
}

// Each call writes to a file of its own, numbered by files_made_, and removes it whether or not
// the command succeeded. After a time-out of 20 seconds there is no status, the result is none,
// and the destructor of `process` stops the tool.
std::optional<std::string> PulseHarness::pactl(const std::vector<std::string>& args) const {
  auto output = dir() / fmt::format("pactl-{}.out", files_made_++);
  std::vector<std::string> argv{"pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess process = spawn_process(argv, client_env(), output);
  auto status = process.wait(20s);
  std::string text = read_file(output);
  std::filesystem::remove(output);
  if (!status || *status != 0) return std::nullopt;
  return text;
}

bool PulseHarness::load_module(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"load-module"};
  argv.insert(argv.end(), args.begin(), args.end());
  return pactl(argv).has_value();
}

// "headset" gets the feed "headset_feed", while the default microphone keeps the fixed name in
// kMicFeed that play and the echo use. The sink is loaded first because the remapped source takes
// the sink's monitor as its master; if that fails the second module is not tried.
bool PulseHarness::add_microphone(const std::string& name, const VirtualMic& mic) {
  const std::string feed = name == kMic ? kMicFeed : name + "_feed";
  return load_module({"module-null-sink", "sink_name=" + feed, "format=" + mic.format,
                      "rate=" + std::to_string(mic.rate), "channels=" + std::to_string(mic.channels),
                      "sink_properties=device.description=" + feed}) &&
         load_module({"module-remap-source", "source_name=" + name, "master=" + feed + ".monitor",
                      "source_properties='device.description=\"" + mic.description + "\"'"});
}

bool PulseHarness::set_default_source(const std::string& name) const {
  return pactl({"set-default-source", name}).has_value();
}

// Record streams are listed with the index of their source, not its name, so a given name is first
// looked up in the source list. If virtual_mic has index 3, a stream line starting "7 3 12" counts
// and one starting "8 3 -" does not. The count is also 0 when the listing fails or the source is
// unknown.
std::size_t PulseHarness::record_stream_count(const std::optional<std::string>& source) const {
  auto listing = pactl({"list", "short", "source-outputs"});
  if (!listing) return 0;
  std::string source_index;
  if (source) {
    auto sources = pactl({"list", "short", "sources"});
    std::istringstream in(sources.value_or(""));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string index, name;
      if (fields >> index >> name && name == *source) source_index = index;
    }
    if (source_index.empty()) return 0;
  }
  std::size_t count = 0;
  std::istringstream in(*listing);
  for (std::string line; std::getline(in, line);) {
    // index, source, client, driver, spec: the remapping modules' own streams have no
    // client; the rest belong to applications (the recorder, or `record`).
    std::istringstream fields(line);
    std::string index, on_source, client;
    if (fields >> index >> on_source >> client && client != "-" && (!source || on_source == source_index)) ++count;
  }
  return count;
}

// The count is taken before the deadline is checked, so even a zero time-out gets one look. More
// streams than `count` do not satisfy it either.
bool PulseHarness::wait_for_record_streams(const std::string& source, std::size_t count,
                                           std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (record_stream_count(source) != count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool PulseHarness::wait_for_no_record_streams(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (record_stream_count() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Writes a mono 16-bit file and waits for sox to finish, so the file is complete on return. An
// empty path means that it failed or took over 30 seconds.
std::filesystem::path PulseHarness::make_tone(double frequency, double seconds, double volume, std::uint32_t rate) const {
  auto path = dir() / fmt::format("tone-{}.wav", files_made_++);
  ChildProcess sox = spawn_process({"sox", "-n", "-r", std::to_string(rate), "-c", "1", "-b", "16", path.string(),
                                    "synth", fmt::format("{}", seconds), "sine", fmt::format("{}", frequency), "vol",
                                    fmt::format("{}", volume)});
  auto status = sox.wait(30s);
  return status && *status == 0 ? path : std::filesystem::path();
}

std::filesystem::path PulseHarness::make_speech(const std::string& text) const {
  auto path = dir() / fmt::format("speech-{}.wav", files_made_++);
  ChildProcess espeak = spawn_process({"espeak-ng", "-w", path.string(), text});
  auto status = espeak.wait(30s);
  return status && *status == 0 ? path : std::filesystem::path();
}

// Returns while the file is still playing. Keep the result and wait on it: dropping it stops the
// player in the middle of the file.
ChildProcess PulseHarness::play(const std::filesystem::path& file, const std::string& sink) const {
  return spawn_process({"paplay", "--device=" + sink, file.string()}, client_env());
}

ChildProcess PulseHarness::record(const std::string& source) const {
  return spawn_process({"parecord", "--device=" + source, "--raw", "/dev/null"}, client_env());
}

// The two dont_move options pin the loopback to its devices, so a change of the default source or
// sink cannot redirect the echo.
bool PulseHarness::echo_speakers_into_mic(std::chrono::milliseconds delay) {
  return load_module({"module-loopback", std::string("source=") + kSpeakers + ".monitor", std::string("sink=") + kMicFeed,
                      "latency_msec=" + std::to_string(delay.count()), "source_dont_move=true", "sink_dont_move=true"});
}

// /dev/zero never ends, so the player runs until keep_alives_ is cleared or the harness goes.
void PulseHarness::keep_alive(const std::string& sink) {
  keep_alives_.push_back(
      spawn_process({"pacat", "-p", "--latency-msec=10", "--device=" + sink, "/dev/zero"}, client_env()));
}

void PrintTo(const VirtualMic& mic, std::ostream* out) {
  *out << mic.rate << " Hz, " << mic.channels << " channel(s), " << mic.format;
}

}  // namespace velmor::testing
