#pragma once
// The plain request and response of our small HTTP layer: what a route handler sees and
// answers, free of the wire library so that handlers compile quickly.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor::http {

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
inline constexpr std::string_view kApplicationJson = "application/json";
inline constexpr std::string_view kTextHtml = "text/html; charset=utf-8";

// Header fields in arrival order; names compare case-insensitively.
class Headers {
 public:
  void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  // The value of the first field called `name`.
  std::optional<std::string_view> find(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
  std::string method;  // as sent, e.g. "POST"
  std::string path;    // the target up to '?'
  std::string query;   // the raw text after '?', empty when there is none
  Headers headers;
  std::string body;
};

struct Response {
  unsigned status = 200;
  std::string content_type;  // empty: no content-type field
  std::string body;
  Headers headers;  // further fields

  static Response text(unsigned status, std::string body) {
    return {status, std::string(kTextPlain), std::move(body), {}};
  }
  static Response json(unsigned status, std::string body) {
    return {status, std::string(kApplicationJson), std::move(body), {}};
  }
  static Response html(unsigned status, std::string body) {
    return {status, std::string(kTextHtml), std::move(body), {}};
  }
  static Response empty(unsigned status) { return {status, {}, {}, {}}; }
};

bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace velmor::http
