#pragma once
// A native window hosting a web view of the embedded interface: the GTK + WebKitGTK
// implementation of `Window`. Created and destroyed on the main thread; its operations
// may be called from any thread (they are posted to the main thread).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "shell/held_events.hpp"
#include "shell/invoke.hpp"
#include "shell/window.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace velmor::shell {

class WebWindow;

// What a web window needs from the application that owns it. Called on the main thread.
class WebWindowHost {
 public:
  virtual ~WebWindowHost() = default;
  virtual WebKitWebContext* web_context() = 0;
  // A view the new one is built beside, so that both share one web process (null for
  // the first window).
  virtual WebKitWebView* related_view() = 0;
  virtual bool automation() const = 0;
  virtual GdkPixbuf* window_icon() = 0;
  // The address of an application page ("index.html" -> "velmor-app://localhost/index.html").
  virtual std::string page_url(const std::string& page) const = 0;
  virtual bool is_app_url(const std::string& url) const = 0;
  // A page asked to go somewhere outside the application (a link, window.open).
  virtual void on_external_navigation(const std::string& url) = 0;
  // A message of the page's bridge; `respond` may be called from any thread, once.
  virtual void on_bridge_message(WebWindow& window, const std::string& message, Responder respond) = 0;
  virtual void on_window_event(WebWindow& window, WindowEvent& event) = 0;
  // The window is gone; the host reports it as a Destroyed window event.
  virtual void on_window_destroyed(WebWindow& window) = 0;
};

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // Builds and loads the window; when `visible` is set, it shows with its first page
  // (counted visible from the start). Main thread only.
  static Result<std::shared_ptr<WebWindow>> create(WebWindowHost& host, const WindowSpec& spec);
  ~WebWindow() override;

  const std::string& label() const override { return label_; }

  Status show() override;
  Status hide() override;
  Status close() override;
  Status set_focus() override;
  Status minimize() override;
  Status unminimize() override;
  Status set_always_on_top(bool on_top) override;
  Status set_size(LogicalSize size) override;
  Status set_position(LogicalPosition position) override;
  Status start_dragging() override;
  Status eval(const std::string& script) override;

  Result<bool> is_minimized() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<PhysicalPosition> inner_position() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalSize> outer_size() override;
  Result<double> scale_factor() override;
  Result<std::optional<MonitorInfo>> current_monitor() override;

  // Destroys the window without asking the window-event hook.
  void destroy();

  // Main thread only; null once the window is destroyed.
  GtkWindow* gtk_window() const;
  WebKitWebView* web_view() const { return view_; }
  // The address the page shows now. Main thread only.
  std::string url() const;
  // The events the page listens to: its bridge says when it starts and stops listening,
  // and a new page starts with none. Main thread only.
  void set_listening(const std::string& event, bool listening);
  bool listens_to(std::string_view event) const;
  // Hands an event's delivery script to the page, or, while it does not listen to the
  // event, keeps it when the event is held for this window. Main thread only.
  void deliver(const std::string& event, const std::string& script);
  // Which events this window keeps while its page does not listen. Main thread only.
  void hold_events(HeldEvents held) { held_ = std::move(held); }

  // Runs `body` in the page as the body of an async function and answers the value it
  // resolves to as JSON text, or the rejection's message (tests, diagnostics).
  void call_async(const std::string& body, std::function<void(Result<std::string>)> done);

 private:
  WebWindow(WebWindowHost& host, const WindowSpec& spec);
  Status build(const WindowSpec& spec);

  // Runs an operation on the main thread; from another thread it is posted and its
  // outcome not waited for (callers ignore it).
  Status on_main(std::function<Status(WebWindow&)> operation);
  template <class T>
  Result<T> query(std::function<Result<T>(WebWindow&)> question);
  Status closed() const;
  // The page's document is replaced (a load starts or commits, or its web process ended):
  // it listens to nothing, and what it was handed of the resent events is held again.
  void document_gone();
  // Shows the window when it waits to be shown with its page.
  void show_if_pending();

  friend struct WebWindowSignals;

  WebWindowHost& host_;
  std::string label_;
  bool resizable_ = true;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<bool> alive_{false};
  bool iconified_ = false;
  // A window shown before its page commits paints an empty frame first, here and in the
  // web process, and that work holds up the page's own first content: a window to be
  // shown waits for its first commit (a page that fails to load commits WebKit's error
  // page). Showing, hiding or focusing it meanwhile takes over.
  enum class PendingShow { Nothing, Show, Present };
  PendingShow pending_show_ = PendingShow::Nothing;
  std::set<std::string, std::less<>> listened_;
  HeldEvents held_;
  // Logs, once per run of drops, an event whose held deliveries went over the cap.
  void log_held_events_dropped();
  // The last button press in the page, from which a drag starts.
  struct Press {
    unsigned button = 0;
    int x_root = 0, y_root = 0;
    std::uint32_t time = 0;
  } last_press_;
};

}  // namespace velmor::shell
