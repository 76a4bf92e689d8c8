#pragma once
// Reads the named arguments of a command invocation. A value that cannot be read throws
// `InvalidArgs` carrying the shell's error text, which the dispatcher answers as is:
//   "command {} missing required key {}"
//   "invalid args `{}` for command `{}`: {}"   (key, command, the reader's description)
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/json.hpp"

namespace velmor::shell {

class InvalidArgs : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandArgs {
 public:
  CommandArgs(std::string command, const Json& args) : command_(std::move(command)), args_(args) {}

  std::string required_string(const std::string& key) const;
  std::int32_t required_i32(const std::string& key) const;
  // Optional values: an absent key and null both read as none.
  std::optional<std::string> optional_string(const std::string& key) const;
  std::optional<bool> optional_bool(const std::string& key) const;
  std::optional<std::vector<std::string>> optional_string_list(const std::string& key) const;

 private:
  const Json* find(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& description) const;

  std::string command_;
  const Json& args_;
};

// How the JSON reader names a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const Json& value);

}  // namespace velmor::shell
