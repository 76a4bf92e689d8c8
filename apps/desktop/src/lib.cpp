#include "src/lib.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <pthread.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <stdexcept>

#include "config/app_config.hpp"
#include "config/embedded_assets.hpp"
#include "shell/log.hpp"

namespace velmor {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Everything compiled in that the shell needs: configuration and the embedded interface.
struct AppContext {
  const config::AppConfig* config;
  config::AssetResolver assets;
};

AppContext create_context() {
  AppContext context{&config::app_config(), config::AssetResolver(config::embedded_asset_table())};
  if (!context.assets.lookup("/index.html")) throw std::runtime_error("the embedded interface has no entry page");
  return context;
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

// Builds the application context on its own thread with an 8 MiB stack and waits for it.
AppContext create_context_on_large_stack() {
  struct Job {
    std::optional<AppContext> context;
    bool panicked = false;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        pthread_setname_np(pthread_self(), "context-create");
        try {
          job->context.emplace(create_context());
        } catch (...) {
          job->panicked = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) fatal(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) {
    std::fprintf(stderr, "creating the generated application context panicked\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

log::Settings log_settings() {
  log::Settings settings;
  settings.global = log::Level::Info;
  settings.targets = {
      {"velmor", log::Level::Info},
      {std::string(log::targets::kAudioDevice), log::Level::Warn},
      {std::string(log::targets::kWebSocket), log::Level::Warn},
      {std::string(log::targets::kWebSocketStream), log::Level::Warn},
      {std::string(log::targets::kHttp), log::Level::Warn},
      {std::string(log::targets::kTls), log::Level::Warn},
  };
  const auto& identity = config::app_config().identity;
  settings.file = log::default_log_dir(identity.identifier) / (std::string(identity.product_name) + ".log");
  return settings;
}

}  // namespace

std::string vault_hash_prefix() {
  // 33 bytes: identifier (18) + ":vault-key:" (11) + "v001" (4).
  std::string prefix(config::app_config().identity.identifier);
  prefix += ":vault-key:";
  prefix += "v001";
  return prefix;
}

std::array<std::uint8_t, 32> vault_hash(std::string_view password) {
  std::string input = vault_hash_prefix();
  input.append(password);
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(input.data()), input.size());
  return digest;
}

void run() {
  if (sodium_init() < 0) fatal("error while building velmor: libsodium failed to initialise");
  log::configure(log_settings());
  AppContext context = create_context_on_large_stack();
  (void)context;

  // Until the desktop shell exists the event loop runs without windows; it ends on
  // SIGINT or SIGTERM.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto quit = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  log::info(kLibTarget, "velmor {} started", config::app_config().identity.version);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace velmor
