#pragma once
// A fake live speech-to-text service: a TLS WebSocket server on 127.0.0.1 (ephemeral
// port) with a throw-away CA, speaking the streaming protocol the way the real service
// does. It records what it receives (request target, headers, frames with their arrival
// times) and follows a script per connection: answer Results/Metadata, refuse the
// upgrade with an HTTP status and body, close with a code, drop the TCP connection, or
// stay silent.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace velmor::testing {

// One step of the fake service on one connection.
struct SttStep {
  enum class Kind { Refuse, SendText, WaitForBinaryFrames, WaitForText, Pause, Close, Drop, StopReading };
  Kind kind;
  std::string text;          // SendText / WaitForText: the message; Refuse: the body; Close: the reason
  std::uint64_t number = 0;  // Refuse: HTTP status; WaitForBinaryFrames: count; Pause: ms; Close: code
};

namespace stt {
// Answers the upgrade request with this HTTP status and body (only as the first step).
SttStep refuse(unsigned status, std::string body);
SttStep send_text(std::string message);
// Waits until this connection has delivered `count` binary frames in all.
SttStep wait_for_binary_frames(std::uint64_t count);
// Waits until this connection has delivered a text frame equal to `message`.
SttStep wait_for_text(std::string message);
SttStep pause(std::chrono::milliseconds duration);
// Sends a close frame with this code and reason.
SttStep close(std::uint16_t code, std::string reason);
// Ends the connection without a close frame or TLS goodbye (TCP FIN), as a network drop does.
SttStep drop();
// Stops reading the client's frames for good (after the one being read), as a service
// that hangs does: the client's writes then fill the buffers and stall.
SttStep stop_reading();
}  // namespace stt

// What the service does with one connection; after the last step it stays silent and
// reads until the client goes. An empty script is a silent, well-behaved service.
using SttScript = std::vector<SttStep>;

struct ReceivedFrame {
  enum class Kind { Text, Binary, Close };
  Kind kind;
  std::string data;             // payload (Close: the reason)
  std::uint16_t close_code = 0;  // Close only
  std::chrono::steady_clock::time_point at;
};

struct SttConnection {
  std::chrono::steady_clock::time_point accepted_at;
  std::string target;                          // request target, "/v1/listen?…"
  std::map<std::string, std::string> headers;  // names in lower case
  bool upgraded = false;
  std::vector<ReceivedFrame> frames;
  bool ended = false;  // the connection is over
  // When each scripted text message went out (wall clock, to compare with other processes).
  std::vector<std::chrono::system_clock::time_point> sent_at;

  std::size_t binary_count() const;
  std::vector<ReceivedFrame> frames_of(ReceivedFrame::Kind kind) const;
};

class FakeSttServer {
 public:
  // Starts listening at once; connection i follows script i (later ones: empty script).
  explicit FakeSttServer(std::vector<SttScript> scripts = {});
  ~FakeSttServer();
  FakeSttServer(const FakeSttServer&) = delete;
  FakeSttServer& operator=(const FakeSttServer&) = delete;

  std::string host() const { return "localhost"; }  // the name its certificate carries
  std::uint16_t port() const;
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // Makes this process's TLS clients trust this server's CA (and nothing else).
  void trust_in_this_process() const;

  std::vector<SttConnection> connections() const;
  // How many frames connection `index` has delivered (0 when there is no such connection).
  std::size_t frames_received(std::size_t index) const;
  // Waits until `done` holds for the recorded connections; false after `timeout`.
  bool wait_until(const std::function<bool(const std::vector<SttConnection>&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  struct State;

 private:
  TempDir dir_;
  std::filesystem::path ca_file_;
  std::shared_ptr<State> state_;
};

}  // namespace velmor::testing
