/*
 * Connects page commands to the self-updater. Each command handler spawns a coroutine on the
 * shared runtime and returns; the coroutine awaits the updater and answers through its copy of the
 * responder. Downloads also get a sink that forwards progress to the calling window. on_build must
 * run first, since it supplies the app that progress is sent through.
 */
#include "shell/plugins/updater_plugin.hpp"

#include "shell/app.hpp"
#include "shell/plugins/command_table.hpp"

namespace velmor::shell {
namespace {

using updater::Updater;
using updater::UpdateOffer;

Json offer_json(const UpdateOffer& offer) {
  return Json{{"version", offer.version}, {"currentVersion", offer.current_version}, {"date", offer.date},
              {"body", offer.notes}};
}

// The command bodies run as tasks on the shared runtime and answer when they end.
rt::Task<void> answer_check(std::shared_ptr<Updater> updater, Responder respond) {
  auto check = updater->check();
  auto offer = co_await std::move(check);
  if (!offer) {
    respond(Err{offer.error()});
  } else {
    // A successful check may still hold no offer, which answers null rather than an error.
    respond(offer.value() ? offer_json(*offer.value()) : Json(nullptr));
  }
}

rt::Task<void> answer_status(rt::Task<Status> operation, Responder respond) {
  Status status = co_await std::move(operation);
  if (!status) {
    respond(Err{status.error()});
  } else {
    respond(Json(nullptr));
  }
}

class UpdaterPlugin final : public CommandTablePlugin {
 public:
  explicit UpdaterPlugin(updater::UpdaterSettings settings) : updater_(Updater::create(std::move(settings))) {
    command("check", [this](PluginCall& call, const CommandArgs&) { rt::spawn(answer_check(updater_, call.respond)); });
    command("download", [this](PluginCall& call, const CommandArgs&) {
      rt::spawn(answer_status(updater_->download(progress_to(call.window_label)), call.respond));
    });
    command("install", [this](PluginCall& call, const CommandArgs&) {
      rt::spawn(answer_status(updater_->install(), call.respond));
    });
    command("download_and_install", [this](PluginCall& call, const CommandArgs&) {
      rt::spawn(answer_status(updater_->download_and_install(progress_to(call.window_label)), call.respond));
    });
  }
  std::string_view name() const override { return "updater"; }
  Status on_build(App& app) override {
    app_ = app.weak_from_this();
    // Captures a weak pointer, so the updater does not keep the app alive; once the app is gone
    // the answer is false.
    updater_->watch_webdriver([app = app_] {
      auto running = app.lock();
      return running && running->driven_by_webdriver();
    });
    return ok_status();
  }

 private:
  // The sink copies the weak app pointer and the label instead of capturing `this`. Progress
  // arriving after the app has ended is dropped, and a failed emit does not stop the download.
  updater::ProgressSink progress_to(std::string label) {
    return [app = app_, label = std::move(label)](const Json& payload) {
      if (auto running = app.lock()) (void)running->emit_to(label, kUpdaterProgressEvent, payload);
    };
  }

  std::shared_ptr<Updater> updater_;
  std::weak_ptr<App> app_;
};

}  // namespace

std::shared_ptr<Plugin> updater_plugin(updater::UpdaterSettings settings) {
  return std::make_shared<UpdaterPlugin>(std::move(settings));
}

}  // namespace velmor::shell
