#pragma once
// Errors cross module boundaries as values: a `Result<T>` holds either the value
// or a human-readable error string (the form the interface finally receives).
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace velmor {

// The error side of a Result. A distinct type so Result<std::string> stays unambiguous.
struct Err {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Err error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    if (!ok()) throw std::logic_error("Result::value on error: " + error());
    return std::get<0>(state_);
  }
  const T& value() const& {
    if (!ok()) throw std::logic_error("Result::value on error: " + error());
    return std::get<0>(state_);
  }
  T&& value() && {
    if (!ok()) throw std::logic_error("Result::value on error: " + error());
    return std::get<0>(std::move(state_));
  }
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Err> state_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace velmor
