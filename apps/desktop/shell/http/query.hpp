#pragma once
// Reading a URL query string as form values. A handler reads the parameters it knows;
// the others are ignored. A parameter that is read and present twice makes the query
// unreadable, and so does a value that is not UTF-8 text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/http/message.hpp"
#include "shell/result.hpp"

namespace velmor::http {

class QueryParams {
 public:
  // Splits on '&' and the first '=' and decodes names and values: '+' is a space, %XX
  // a byte; a malformed escape stays as written. Empty pairs are skipped.
  static QueryParams parse(std::string_view raw);

  // The value of `name`, none when absent; an error text when the query cannot be read.
  Result<std::optional<std::string>> single(std::string_view name) const;

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

std::string form_decode(std::string_view encoded);
bool is_valid_utf8(std::string_view text);

// The server's own answer to a query it cannot read.
Response query_rejection(std::string_view reason);

}  // namespace velmor::http
