/*
 * Wraps one GTK window holding one WebKit view, and carries calls, events and scripts between the
 * host and the page. Signal handlers turn GTK and WebKit signals into host calls. Public
 * operations go through on_main, which queues them when called from another thread, and questions
 * go through query, which brings back an answer. alive_ tells callers whether the window still
 * exists, while window_ and view_ become null when GTK destroys it. Events for a page that is not
 * listening are held and replayed once it listens, and a window meant to be visible appears only
 * when its first page load commits.
 */
#include "shell/web_window.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#undef Status  // Xlib's macro would hide velmor::Status

#include <cmath>
#include <utility>
#include <fmt/format.h>

#include "shell/bridge.hpp"
#include "shell/log.hpp"
#include "shell/main_thread.hpp"

namespace velmor::shell {
namespace {

constexpr std::string_view kTarget = "velmor_lib::shell::window";

// Rounds to the nearest whole pixel, halves away from zero: 799.5 gives 800 and -10.5 gives -11.
int logical(double value) { return static_cast<int>(std::lround(value)); }

// The reply channel of one bridge call. WebKit's reply object lives on the main thread;
// the answer may come from any thread. A call whose handler dropped its responder
// without answering is rejected rather than left pending forever.
class PendingReply {
 public:
  // Takes its own references, because the answer may come long after the signal handler that lent
  // these objects has returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    // Copied out of the object because finish may run on the main thread after this destructor has
    // ended, when the members are gone.
    auto* reply = reply_;
    auto* context = context_;
    bool sent = sent_;
    auto finish = [reply, context, sent] {
      if (!sent) send_to(reply, context, bridge_reply(Err{"the command ended without an answer"}));
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // The last copy of a responder can be dropped on any thread, but the reply and its context
    // have to be used and released on the main one.
    if (on_main_thread()) {
      finish();
    } else {
      post_to_main(finish);
    }
  }

  // Main thread only.
  void send(const std::string& text) {
    // The first answer wins; a reply can be given only once, so a handler that answers again is
    // ignored.
    if (sent_) return;
    sent_ = true;
    send_to(reply_, context_, text);
  }

 private:
  static void send_to(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool sent_ = false;
};

Responder make_responder(WebKitScriptMessageReply* reply, JSCValue* message) {
  // Shared, so that copies of the responder all answer the same call. The posted closure holds it
  // too, which keeps the destructor's rejection from overtaking an answer already on its way.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  return [pending](Result<Json> answer) {
    std::string text = bridge_reply(answer);
    post_to_main([pending, text = std::move(text)] { pending->send(text); });
  };
}

// GTK's theme variant is one setting for the whole process; set again to the same value,
// it would still reparse the stylesheet.
void prefer_dark_theme(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean current = FALSE;
  // GLib writes a gboolean, which is an int, through this pointer; a C++ bool here would be
  // overrun.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  if ((current != FALSE) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace

// GTK and WebKit signal handlers; `data` is the WebWindow, which outlives its widgets'
// signals (they are disconnected when the window is destroyed).
struct WebWindowSignals {
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Made before the message is looked at, so a malformed one gets an answer as well. TRUE tells
    // WebKit that the reply is taken care of, even if it comes later.
    Responder respond = make_responder(reply, message);
    if (!jsc_value_is_string(message)) {
      respond(Err{"invalid bridge message: not a string"});
      return TRUE;
    }
    // The string belongs to the caller and is released with g_free, hence the copy first.
    char* text = jsc_value_to_string(message);
    std::string copy(text);
    g_free(text);
    self->host_.on_bridge_message(*self, copy, std::move(respond));
    return TRUE;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    self->host_.on_window_event(*self, event);
    // The host sets close_prevented on the event it was passed. TRUE stops GTK there; FALSE lets
    // its default handling destroy the window, which leads to on_destroy.
    return event.close_prevented ? TRUE : FALSE;
  }

  static void on_active(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (!self->window_) return;
    WindowEvent event{WindowEvent::Kind::FocusChanged, gtk_window_is_active(GTK_WINDOW(self->window_)) != FALSE};
    self->host_.on_window_event(*self, event);
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    // Remembered here so that is_minimized has something to answer from. It follows what the
    // window manager reports, not what minimize asked for.
    static_cast<WebWindow*>(data)->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
  }

  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Kept for start_dragging, which the page asks for only after the press has passed. FALSE lets
    // the press go on to the page.
    self->last_press_ = {event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time};
    return FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // The host may drop its last pointer to this window in on_window_destroyed; this one keeps the
    // object valid until the handler returns.
    auto keep = self->shared_from_this();
    self->alive_ = false;
    g_signal_handlers_disconnect_by_data(self->window_, self);
    if (self->view_) {
      g_signal_handlers_disconnect_by_data(self->view_, self);
      g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(self->view_), self);
    }
    // Cleared before the host is told, so anything it calls on this window from there finds it
    // closed instead of touching a dying widget.
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->host_.on_window_destroyed(*self);
  }

  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Other decisions, such as what to do with a response, are left to WebKit's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool stays = self->host_.is_app_url(url) || url.starts_with("about:") || url.starts_with("blob:") ||
                 url.starts_with("data:");
    // Automation may navigate the view anywhere, but this covers only navigation in place. A
    // request for a new window is always refused: an application address then simply does not
    // open, and an outside one goes to the host.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (stays || self->host_.automation())) return FALSE;
    // Pages of the application never leave it: other addresses open in the system.
    webkit_policy_decision_ignore(decision);
    if (!stays) self->host_.on_external_navigation(url);
    return TRUE;
  }

  static gboolean on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    log::warn(kTarget, "window {} · web process ended ({}); reloading", self->label_, static_cast<int>(reason));
    // Nobody listens until the reloaded page says so: what is emitted meanwhile is held.
    self->document_gone();
    webkit_web_view_reload(view);
    return FALSE;
  }

  // A page closing itself takes the same path as close, so the host can still prevent it.
  static void on_page_close(WebKitWebView*, gpointer data) { (void)static_cast<WebWindow*>(data)->close(); }

  // A new document has no listeners yet; its bridge announces its own. From the start of a
  // load the old document is on its way out, and what it would still be handed may never
  // be acted on.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Done at both points because the old document can still announce listeners between them, and
    // those must not count for the new one.
    if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) self->document_gone();
    // By now the new document replaces the old one, so the window does not first appear empty.
    if (event == WEBKIT_LOAD_COMMITTED) self->show_if_pending();
  }
};

// Only stores its arguments; the widgets are made by build. The host is kept by reference and has
// to outlive the window.
WebWindow::WebWindow(WebWindowHost& host, const WindowSpec& spec) : host_(host), label_(spec.label) {}

WebWindow::~WebWindow() {
  // Null when build stopped before making a window, or when GTK has already destroyed it and
  // on_destroy did the cleaning up.
  if (!window_) return;
  // Torn down with its application: no hook hears of it any more.
  g_signal_handlers_disconnect_by_data(window_, this);
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  }
  // Must come after the disconnecting: on_destroy would call shared_from_this, which throws once
  // the last owner is gone.
  gtk_widget_destroy(window_);
}

Result<std::shared_ptr<WebWindow>> WebWindow::create(WebWindowHost& host, const WindowSpec& spec) {
  if (!on_main_thread()) return Err{"windows are created on the main thread"};
  if (spec.label.empty()) return Err{"a window needs a label"};
  std::shared_ptr<WebWindow> window(new WebWindow(host, spec));
  auto built = window->build(spec);
  if (!built) return Err{built.error()};
  return window;
}

Status WebWindow::build(const WindowSpec& spec) {
  // Asked before any widget is made, so a failure leaves window_ null and the destructor has
  // nothing to undo.
  if (!gdk_display_get_default()) return Err{"no display"};
  resizable_ = spec.resizable;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_focus_on_map(window, spec.focused);
  if (GdkPixbuf* icon = host_.window_icon()) gtk_window_set_icon(window, icon);
  if (spec.transparent) {
    // A screen without an alpha visual gives null and the window keeps its ordinary one. The
    // visual has to be chosen before the window is realized at the end of this method.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
  }
  // An undecorated window's shadow is the window manager's business on X11; nothing
  // draws one, so "no shadow" needs no action.

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(kBridgeChannel).c_str(),
                                                                          nullptr);
  // The part after the colons limits the handler to this channel; it has to be the name registered
  // above, or no message arrives.
  std::string signal = "script-message-with-reply-received::" + std::string(kBridgeChannel);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(WebWindowSignals::on_message), this);
  std::string internals = internals_script(label_);
  // Runs before the page's own scripts, so they find the bridge in place, and in the top frame
  // only, so embedded frames do not get it.
  WebKitUserScript* script =
      webkit_user_script_new(internals.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // Composited rendering without a GPU is done in software and costs the first paint
  // about a second; the pages are plain documents that draw fine without it.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Every window's page runs in the first window's web process: one process instead of
  // one per window. A related view takes its context and automation from the first one.
  WebKitWebView* related = host_.related_view();
  // The related view, context, content manager and automation flag can be given only at
  // construction, hence g_object_new with properties instead of setters afterwards.
  GtkWidget* view =
      related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content,
                                        "settings", settings, nullptr))
              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host_.web_context(),
                                        "user-content-manager", content, "settings", settings,
                                        "is-controlled-by-automation", host_.automation() ? TRUE : FALSE, nullptr));
  // The view holds its own references now, so the ones from creating these objects are given up.
  g_object_unref(content);
  g_object_unref(settings);
  view_ = WEBKIT_WEB_VIEW(view);
  if (spec.transparent) {
    // The web view paints an opaque background of its own, which would cover the transparent
    // window.
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // The container takes ownership of the view, which is destroyed with the window; view_ is only a
  // borrowed pointer and is never released here.
  gtk_container_add(GTK_CONTAINER(window_), view);

  // GTK shrinks a fixed window to what its content requests and ignores the default size, so there
  // the view itself has to ask for the size.
  if (spec.resizable) {
    gtk_window_set_default_size(window, logical(spec.inner_size.width), logical(spec.inner_size.height));
  } else {
    gtk_widget_set_size_request(view, logical(spec.inner_size.width), logical(spec.inner_size.height));
  }
  if (spec.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = logical(spec.min_inner_size->width);
    hints.min_height = logical(spec.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  // An explicit position wins over centering when both are given.
  if (spec.position) {
    gtk_window_move(window, logical(spec.position->x), logical(spec.position->y));
  } else if (spec.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }

  // Every handler gets this object as its data, which is how on_destroy and the destructor find
  // and disconnect them all at once.
  g_signal_connect(window_, "delete-event", G_CALLBACK(WebWindowSignals::on_delete), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(WebWindowSignals::on_active), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(WebWindowSignals::on_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(WebWindowSignals::on_destroy), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(WebWindowSignals::on_press), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(WebWindowSignals::on_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(WebWindowSignals::on_web_process_gone), this);
  g_signal_connect(view, "close", G_CALLBACK(WebWindowSignals::on_page_close), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(WebWindowSignals::on_load_changed), this);
  // Until this is set, on_main and query answer that the window is closed.
  alive_ = true;

  // Started only after the handlers are connected, so the first load already passes on_policy and
  // on_load_changed.
  webkit_web_view_load_uri(view_, host_.page_url(spec.page).c_str());
  // Switching GTK's theme variant reparses its whole stylesheet; made once the load has
  // started, it runs while the web process starts instead of before.
  if (spec.theme) prefer_dark_theme(*spec.theme == Theme::Dark);
  gtk_widget_show(view);
  // Realized now, a window that waits for its page already has its place on a monitor.
  gtk_widget_realize(window_);
  // Only noted here; show_if_pending acts on it at the first commit. An invisible window stays
  // hidden until show or set_focus is called.
  if (spec.visible) pending_show_ = spec.focused ? PendingShow::Present : PendingShow::Show;
  return ok_status();
}

void WebWindow::show_if_pending() {
  // The wish is cleared as it is read, so a later navigation or reload does not bring back a
  // window that was hidden meanwhile.
  switch (std::exchange(pending_show_, PendingShow::Nothing)) {
    case PendingShow::Present:
      gtk_window_present(GTK_WINDOW(window_));
      break;
    case PendingShow::Show:
      gtk_widget_show(window_);
      break;
    case PendingShow::Nothing:
      break;
  }
}

void WebWindow::set_listening(const std::string& event, bool listening) {
  if (!listening) {
    listened_.erase(event);
    return;
  }
  // Marked as listening before the replay, so an event delivered from now on is run and not held
  // behind the ones being handed over.
  listened_.insert(event);
  // What the page missed while it did not listen reaches it first, in order.
  for (const std::string& script : held_.hand_over(event)) (void)eval(script);
}

// Called after hold and document_gone, the two steps here that can leave more events held than the
// limit allows.
void WebWindow::log_held_events_dropped() {
  for (const std::string& event : held_.newly_capped())
    log::warn(kTarget, "window {} · more than {} {} events held for its page; dropping the oldest", label_, held_.limit(), event);
}

void WebWindow::deliver(const std::string& event, const std::string& script) {
  if (listens_to(event)) {
    (void)eval(script);
    // Scripts that were run are reported as well, since document_gone may come before the page has
    // acted on them.
    held_.delivered(event, script);
  } else {
    held_.hold(event, script);
    log_held_events_dropped();
  }
}

void WebWindow::document_gone() {
  // With no listeners left, deliver holds every event until set_listening names it again.
  listened_.clear();
  held_.document_gone();
  log_held_events_dropped();
}

bool WebWindow::listens_to(std::string_view event) const { return listened_.contains(event); }

Status WebWindow::closed() const { return Err{fmt::format("window `{}` is closed", label_)}; }

// On the main thread this runs the operation at once and answers its result. From another thread
// it only queues it, so success means accepted, not done.
Status WebWindow::on_main(std::function<Status(WebWindow&)> operation) {
  if (!alive_) return closed();
  if (on_main_thread()) return window_ ? operation(*this) : closed();
  post_to_main([self = shared_from_this(), operation = std::move(operation)] {
    // The window may have been destroyed since the call was queued; then the operation is dropped,
    // though its caller was already told ok.
    if (self->window_) (void)operation(*self);
  });
  return ok_status();
}

// Unlike on_main, this has to bring back a value, so a window that closes before the question runs
// gives the caller an error.
template <class T>
Result<T> WebWindow::query(std::function<Result<T>(WebWindow&)> question) {
  if (!alive_) return Err{closed().error()};
  return call_on_main<T>([self = shared_from_this(), question = std::move(question)]() -> Result<T> {
    if (!self->window_) return Err{self->closed().error()};
    return question(*self);
  });
}

Status WebWindow::show() {
  return on_main([](WebWindow& w) {
    // Without this, a window shown early would be presented again when its page commits and could
    // take the focus then.
    w.pending_show_ = PendingShow::Nothing;
    gtk_widget_show(w.window_);
    return ok_status();
  });
}

Status WebWindow::hide() {
  return on_main([](WebWindow& w) {
    // Makes an early hide last: otherwise the first commit would show the window after all.
    w.pending_show_ = PendingShow::Nothing;
    gtk_widget_hide(w.window_);
    return ok_status();
  });
}

Status WebWindow::close() {
  return on_main([](WebWindow& w) {
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    w.host_.on_window_event(w, event);
    // The host may have destroyed the window while handling the event, so window_ is looked at
    // again. Destroying it directly raises no delete-event, so the host is not asked twice.
    if (!event.close_prevented && w.window_) gtk_widget_destroy(w.window_);
    return ok_status();
  });
}

void WebWindow::destroy() {
  (void)on_main([](WebWindow& w) {
    // Does not ask the host first, but on_destroy still tells it afterwards.
    gtk_widget_destroy(w.window_);
    return ok_status();
  });
}

Status WebWindow::set_focus() {
  return on_main([](WebWindow& w) {
    w.pending_show_ = PendingShow::Nothing;
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    // X11 window managers may refuse focus to a request with an old or missing timestamp, so the
    // server's current time is sent along.
    if (gdk && GDK_IS_X11_WINDOW(gdk)) {
      gtk_window_present_with_time(GTK_WINDOW(w.window_), gdk_x11_get_server_time(gdk));
    } else {
      gtk_window_present(GTK_WINDOW(w.window_));
    }
    return ok_status();
  });
}

Status WebWindow::minimize() {
  return on_main([](WebWindow& w) {
    gtk_window_iconify(GTK_WINDOW(w.window_));
    return ok_status();
  });
}

Status WebWindow::unminimize() {
  return on_main([](WebWindow& w) {
    gtk_window_deiconify(GTK_WINDOW(w.window_));
    return ok_status();
  });
}

Status WebWindow::set_always_on_top(bool on_top) {
  return on_main([on_top](WebWindow& w) {
    gtk_window_set_keep_above(GTK_WINDOW(w.window_), on_top);
    return ok_status();
  });
}

Status WebWindow::set_size(LogicalSize size) {
  return on_main([size](WebWindow& w) {
    int width = logical(size.width), height = logical(size.height);
    // A window that is not resizable takes its size from its content's request.
    if (!w.resizable_) gtk_widget_set_size_request(GTK_WIDGET(w.view_), width, height);
    // Needed for both kinds of window; a resizable one gets its new size from this call alone.
    gtk_window_resize(GTK_WINDOW(w.window_), width, height);
    return ok_status();
  });
}

Status WebWindow::set_position(LogicalPosition position) {
  return on_main([position](WebWindow& w) {
    gtk_window_move(GTK_WINDOW(w.window_), logical(position.x), logical(position.y));
    return ok_status();
  });
}

Status WebWindow::start_dragging() {
  return on_main([](WebWindow& w) {
    // GDK numbers buttons from 1, so 0 means that none was recorded. The copy lets the fallback
    // fill in values without changing last_press_.
    Press press = w.last_press_;
    if (press.button == 0) {
      // No press seen yet: start from where the pointer is now.
      GdkDisplay* display = gtk_widget_get_display(w.window_);
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      gdk_device_get_position(pointer, nullptr, &press.x_root, &press.y_root);
      press.button = 1;
      press.time = GDK_CURRENT_TIME;
    }
    gtk_window_begin_move_drag(GTK_WINDOW(w.window_), static_cast<int>(press.button), press.x_root, press.y_root,
                               press.time);
    return ok_status();
  });
}

Status WebWindow::eval(const std::string& script) {
  // The script is copied because it may run after the caller has returned. No callback is given,
  // so success says nothing about errors inside the script; call_async reports those.
  return on_main([script](WebWindow& w) {
    webkit_web_view_evaluate_javascript(w.view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return ok_status();
  });
}

void WebWindow::call_async(const std::string& body, std::function<void(Result<std::string>)> done) {
  // WebKit's callback carries only a plain pointer, so the function goes on the heap. It is freed
  // exactly once: below if the view is gone, otherwise by the completion callback.
  auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
  post_to_main([self = shared_from_this(), body, callback] {
    if (!self->view_) {
      (*callback)(Err{self->closed().error()});
      delete callback;
      return;
    }
    // The body is run as the body of a function, so it needs a return to give a value; a promise
    // it returns is waited for before the completion callback runs.
    webkit_web_view_call_async_javascript_function(
        self->view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes ownership back first, so both the error path and the normal one free the
          // function.
          std::unique_ptr<std::function<void(Result<std::string>)>> callback(
              static_cast<std::function<void(Result<std::string>)>*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (!value) {
            std::string message = error ? error->message : "script failed";
            g_clear_error(&error);
            (*callback)(Err{message});
            return;
          }
          // undefined has no JSON form and is answered as null, so a script that returns nothing
          // still gives the caller valid JSON.
          char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          std::string text = json ? json : "null";
          g_free(json);
          g_object_unref(value);
          (*callback)(text);
        },
        callback);
  });
}

Result<bool> WebWindow::is_minimized() {
  return query<bool>([](WebWindow& w) -> Result<bool> { return w.iconified_; });
}

Result<bool> WebWindow::is_visible() {
  return query<bool>([](WebWindow& w) -> Result<bool> {
    // A window still waiting for its page counts as visible, so a caller asking right after
    // creation gets what the window was created with.
    return gtk_widget_get_visible(w.window_) != FALSE || w.pending_show_ != PendingShow::Nothing;
  });
}

Result<bool> WebWindow::is_focused() {
  return query<bool>([](WebWindow& w) -> Result<bool> { return gtk_window_is_active(GTK_WINDOW(w.window_)) != FALSE; });
}

Result<double> WebWindow::scale_factor() {
  // GTK 3 knows only whole factors here, such as 1 or 2; a fractional desktop scale does not show.
  return query<double>([](WebWindow& w) -> Result<double> { return gtk_widget_get_scale_factor(w.window_); });
}

Result<PhysicalPosition> WebWindow::inner_position() {
  return query<PhysicalPosition>([](WebWindow& w) -> Result<PhysicalPosition> {
    int scale = gtk_widget_get_scale_factor(w.window_);
    int x = 0, y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(w.window_)) {
      // The origin of the content, without the window manager's frame, in logical pixels: (100,
      // 50) at scale 2 is answered as (200, 100).
      gdk_window_get_origin(gdk, &x, &y);
    } else {
      gtk_window_get_position(GTK_WINDOW(w.window_), &x, &y);
    }
    return PhysicalPosition{x * scale, y * scale};
  });
}

Result<PhysicalPosition> WebWindow::outer_position() {
  return query<PhysicalPosition>([](WebWindow& w) -> Result<PhysicalPosition> {
    int scale = gtk_widget_get_scale_factor(w.window_);
    if (GdkWindow* gdk = gtk_widget_get_window(w.window_)) {
      GdkRectangle frame;
      // Includes the title bar and borders the window manager adds, so this can lie above and to
      // the left of inner_position.
      gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalPosition{frame.x * scale, frame.y * scale};
    }
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(w.window_), &x, &y);
    return PhysicalPosition{x * scale, y * scale};
  });
}

Result<PhysicalSize> WebWindow::inner_size() {
  return query<PhysicalSize>([](WebWindow& w) -> Result<PhysicalSize> {
    int scale = gtk_widget_get_scale_factor(w.window_);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window_), &width, &height);
    // GTK's size leaves out the frame and is logical: 800 by 600 at scale 2 becomes 1600 by 1200.
    return PhysicalSize{static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
  });
}

Result<PhysicalSize> WebWindow::outer_size() {
  return query<PhysicalSize>([](WebWindow& w) -> Result<PhysicalSize> {
    int scale = gtk_widget_get_scale_factor(w.window_);
    int width = 0, height = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(w.window_)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      width = frame.width;
      height = frame.height;
    } else {
      // Without a GDK window there is no frame to measure, so the outer size equals the inner one.
      gtk_window_get_size(GTK_WINDOW(w.window_), &width, &height);
    }
    return PhysicalSize{static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
  });
}

Result<std::optional<MonitorInfo>> WebWindow::current_monitor() {
  return query<std::optional<MonitorInfo>>([](WebWindow& w) -> Result<std::optional<MonitorInfo>> {
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    // Having no monitor is an empty answer and not an error; errors are left for a closed window.
    if (!gdk) return std::optional<MonitorInfo>();
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(w.window_), gdk);
    if (!monitor) return std::optional<MonitorInfo>();
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // The monitor's own scale applies to its place as well as its size: one at x 1920 with scale 2
    // is reported at 3840.
    int scale = gdk_monitor_get_scale_factor(monitor);
    // The model can be unknown, and a null pointer must not reach a std::string.
    const char* model = gdk_monitor_get_model(monitor);
    return std::optional<MonitorInfo>(MonitorInfo{
        model ? model : "",
        {area.x * scale, area.y * scale},
        {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)},
        static_cast<double>(scale)});
  });
}

// Borrowed: the pointer is good only until the window is destroyed, after which this answers null.
GtkWindow* WebWindow::gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

std::string WebWindow::url() const {
  // Reads the view directly instead of through query, so it is for the main thread. A destroyed
  // window and a view with no address both give an empty text.
  if (!view_) return {};
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

}  // namespace velmor::shell
