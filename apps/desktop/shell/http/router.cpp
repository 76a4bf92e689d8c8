/*
 * Keeps routes in the order they were added and scans them for each request; the first match on
 * path and method answers. handle() deals with preflights itself, passes the rest to dispatch()
 * and adds the cross-origin field to what comes back, 404 and 405 included.
 */
#include "shell/http/router.hpp"

namespace velmor::http {

Router& Router::route(std::string method, std::string path, Handler handler) {
  routes_.push_back({std::move(method), std::move(path), std::move(handler)});
  return *this;
}

Router& Router::allow_any_origin() {
  any_origin_ = true;
  return *this;
}

rt::Task<Response> Router::handle(Request request) const {
  if (any_origin_ && request.method == "OPTIONS") {
    Response preflight = Response::empty(200);
    preflight.headers.add("access-control-allow-origin", "*");
    preflight.headers.add("access-control-allow-headers", "*");
    preflight.headers.add("access-control-allow-methods", "*");
    co_return preflight;
  }
  Response response = co_await dispatch(std::move(request));
  if (any_origin_) response.headers.add("access-control-allow-origin", "*");
  co_return response;
}

rt::Task<Response> Router::dispatch(Request request) const {
  // Collects the methods of routes that share the path, such as "GET, POST"; if still empty after
  // the loop, no route matched the path.
  std::string allowed;
  for (const auto& route : routes_) {
    if (route.path != request.path) continue;
    if (route.method == request.method) co_return co_await route.handler(std::move(request));
    allowed += allowed.empty() ? route.method : ", " + route.method;
  }
  if (allowed.empty()) co_return Response::empty(404);
  Response not_allowed = Response::empty(405);
  not_allowed.headers.add("allow", allowed);
  co_return not_allowed;
}

}  // namespace velmor::http
