#pragma once
// Routes requests by method and exact path to their handlers. Paths that no route names
// answer 404, known paths with another method 405 (with an "allow" field). With the
// any-origin cross-origin layer on, every answer allows any origin and OPTIONS requests
// (preflights) are answered here without reaching a handler.
#include <functional>
#include <string>
#include <vector>

#include "shell/http/message.hpp"
#include "shell/runtime.hpp"

namespace velmor::http {

// Handlers take the request by value: they are coroutines and may outlive the caller's copy.
using Handler = std::function<rt::Task<Response>(Request)>;

class Router {
 public:
  Router& route(std::string method, std::string path, Handler handler);
  // Permits any origin, any request header and any method; nothing else (no credentials,
  // no exposed headers, no preflight cache time).
  Router& allow_any_origin();

  rt::Task<Response> handle(Request request) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
  };
  rt::Task<Response> dispatch(Request request) const;

  std::vector<Route> routes_;
  bool any_origin_ = false;
};

}  // namespace velmor::http
