/*
 * Reads typed values out of a command's JSON arguments and throws InvalidArgs, naming the key and
 * command, when one does not fit. The getters share `find` for the lookup and `fail` for the
 * message, with `describe_json_value` telling what was found. Required getters report a missing
 * key and a null differently; optional ones turn both into nullopt. No getter converts between
 * types: the string "5" is not accepted as a number.
 */
#include "shell/command_args.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace velmor::shell {
namespace {

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

// `to_chars` gives the shortest text that reads back as the same value, so 3.0 comes out as "3"
// and gets ".0" to tell it from an integer. "1e+30" already shows it is a float, and infinities
// and NaN stay as they are.
std::string float_text(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", float_text(value.get<double>()));
    // `dump` adds the quotes and escapes, which is why this case has no backticks.
    case Json::value_t::string: return fmt::format("string {}", value.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unexpected value";
  }
}

// Arguments that are not an object behave as if every key were missing. The pointer refers into
// `args_`, so it is good only while that stays unchanged.
const Json* CommandArgs::find(const std::string& key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void CommandArgs::fail(const std::string& key, const std::string& description) const {
  throw InvalidArgs(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, description));
}

std::string CommandArgs::required_string(const std::string& key) const {
  const Json* value = find(key);
  if (!value) throw InvalidArgs(fmt::format("command {} missing required key {}", command_, key));
  if (!value->is_string()) fail(key, invalid_type(*value, "a string"));
  return value->get<std::string>();
}

// A float is refused even when whole: 3.0 gives "invalid type: floating point `3.0`, expected
// i32".
std::int32_t CommandArgs::required_i32(const std::string& key) const {
  const Json* value = find(key);
  if (!value) throw InvalidArgs(fmt::format("command {} missing required key {}", command_, key));
  if (value->is_number_integer()) {
    // Unsigned values need their own comparison: read as int64, 18446744073709551615 would become
    // -1 and pass as in range. 2147483647 is accepted and 2147483648 is not.
    bool in_range = value->is_number_unsigned()
                        ? value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
                        : value->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                              value->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!in_range) fail(key, fmt::format("invalid value: {}, expected i32", describe_json_value(*value)));
    return static_cast<std::int32_t>(value->get<std::int64_t>());
  }
  // `fail` always throws, so no return value is needed here.
  fail(key, invalid_type(*value, "i32"));
}

std::optional<std::string> CommandArgs::optional_string(const std::string& key) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail(key, invalid_type(*value, "a string"));
  return value->get<std::string>();
}

std::optional<bool> CommandArgs::optional_bool(const std::string& key) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) fail(key, invalid_type(*value, "a boolean"));
  return value->get<bool>();
}

// An empty array gives an empty list, distinct from the nullopt of an absent or null key.
std::optional<std::vector<std::string>> CommandArgs::optional_string_list(const std::string& key) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_array()) fail(key, invalid_type(*value, "a sequence"));
  std::vector<std::string> items;
  items.reserve(value->size());
  for (const Json& item : *value) {
    // One wrong item rejects the whole list; the message names the list's key and the item's
    // value, not its position.
    if (!item.is_string()) fail(key, invalid_type(item, "a string"));
    items.push_back(item.get<std::string>());
  }
  return items;
}

}  // namespace velmor::shell
