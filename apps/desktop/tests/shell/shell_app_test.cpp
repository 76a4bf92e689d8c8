// The desktop shell in this process: real GTK windows and WebKit pages of a fixture
// interface, the real bridge, dispatcher, capabilities and plugins.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <set>
#include <thread>

#include "shell/gtk_tray.hpp"
#include "support/loopback_http.hpp"
#include "support/shell_harness.hpp"

namespace velmor {
namespace {

using testing::ShellHarness;
using namespace std::chrono_literals;

// The error of a result that should have failed.
template <class T>
std::string rejection(const Result<T>& answer) {
  // A success gives a fixed text that matches none of the expected errors, so the comparison fails
  // and prints it instead of asking a successful result for its error.
  return answer.ok() ? "(it succeeded)" : answer.error();
}

// The harness brings up `main` by itself. Its scripts run as the body of an async function, which
// is why they use `return` for their answer and may `await`; a rejected promise comes back as the
// error of the result.
TEST(ShellBridge, CommandsRoundTripAndFailWithTheShellsTexts) {
  ShellHarness shell;
  // Scripts and commands need a live document, so each test waits for the page first and stops
  // with ASSERT if it never comes.
  ASSERT_TRUE(shell.wait_for_page("main"));
  EXPECT_EQ(shell.run("main", "return window.__VELMOR_INTERNALS__.label;").value(), "main");

  EXPECT_EQ(shell.invoke("main", "ping", {{"message", "x"}}).value(), "pong: x");
  EXPECT_EQ(shell.invoke("main", "ping_native").value(), "pong");
  EXPECT_EQ(shell.invoke("main", "app_version").value(), "0.3.36");
  EXPECT_EQ(rejection(shell.invoke("main", "ping")), "command ping missing required key message");
  EXPECT_EQ(rejection(shell.invoke("main", "no_such_command")), "Command no_such_command not found");
  // A command the window's list does not grant is refused with the ACL text, which differs from
  // the "not found" text above. The two together show whether a failure came from the permission
  // list or from the dispatcher.
  EXPECT_EQ(rejection(shell.invoke("main", "plugin:window|set_size", {{"value", {{"Logical", {{"width", 10}, {"height", 10}}}}}})),
            "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(shell.invoke("main", "plugin:window|is_visible").value(), true);
  EXPECT_EQ(shell.invoke("main", "plugin:app|version").value(), "0.3.36");
  EXPECT_EQ(shell.invoke("main", "plugin:os|platform").value(), "linux");
  // No window labelled `pill` exists here, yet the answer is about acting on another window and
  // not about a missing one: what counts is that the label differs from the caller's.
  EXPECT_EQ(rejection(shell.invoke("main", "plugin:window|hide", {{"label", "pill"}})),
            "window `main` may only act on itself");
  // Allowed by the list but not a command of this shell.
  EXPECT_EQ(rejection(shell.invoke("main", "plugin:menu|new")), "Command plugin:menu|new not found");
}

TEST(ShellBridge, AWindowOutsideTheFourGetsNoPluginCommand) {
  ShellHarness shell;
  shell::WindowSpec other;
  other.label = "other";
  ASSERT_TRUE(shell.handle().create_window(other).ok());
  ASSERT_TRUE(shell.wait_for_page("other"));
  // The same arguments go to all three commands although `event` means something only to emit. The
  // refusal depends on the calling window, so it is the same whether or not the arguments fit.
  for (const char* command : {"plugin:event|emit", "plugin:window|is_visible", "plugin:app|version"}) {
    EXPECT_EQ(rejection(shell.invoke("other", command, {{"event", "x"}})),
              std::string("Command ") + command + " not allowed by ACL");
  }
  // The application's own commands are not bound to that list: the same window that was just
  // refused three plugin commands can still call `ping`.
  EXPECT_EQ(shell.invoke("other", "ping", {{"message", "y"}}).value(), "pong: y");
}

TEST(ShellEvents, NativeAndPageEventsReachEveryWindow) {
  ShellHarness shell;
  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("pill", {40, 40})).ok());
  for (const char* label : {"main", "pill"}) {
    // `listen` hands back its unsubscribe function directly, not through a promise. Keeping it as
    // `window.stop` replaces the browser's function of that name, so `window.stop()` further down
    // ends the listening.
    ASSERT_TRUE(shell.wait_for_page(label));
    ASSERT_TRUE(shell.run(label, "window.got = []; window.stop = window.__VELMOR_INTERNALS__.listen("
                                 "'copilot_state', p => window.got.push(p)); return true;").ok());
  }
  // Delivery is asynchronous, so the count is polled. It must match exactly: a page that got an
  // event twice would overshoot and the wait would run out.
  auto received = [&](const char* label, std::size_t count) {
    return shell.pump_until([&] {
      auto got = shell.run(label, "return window.got;");
      return got.ok() && got.value().size() == count;
    });
  };

  // The first emit comes from a foreign thread. The join blocks the main loop, so emit must return
  // without waiting for that loop, or the test would hang. Joining before the page emits also
  // fixes the order both windows must see: n 1, then n 2.
  std::thread([&] { (void)shell.handle().emit("copilot_state", Json{{"n", 1}}); }).join();
  ASSERT_TRUE(shell.run("pill", "await window.__VELMOR_INTERNALS__.emit('copilot_state', {n: 2}); return true;").ok());
  ASSERT_TRUE(received("main", 2));
  ASSERT_TRUE(received("pill", 2));
  EXPECT_EQ(shell.run("main", "return window.got;").value(), Json::parse(R"([{"n":1},{"n":2}])"));
  EXPECT_EQ(shell.run("pill", "return window.got;").value(), Json::parse(R"([{"n":1},{"n":2}])"));

  // A listener that stopped hears nothing more; the others still do.
  ASSERT_TRUE(shell.run("main", "window.stop(); return true;").ok());
  (void)shell.handle().emit("copilot_state", nullptr);
  // The null payload is pushed like any other, so `pill` reaching three entries proves that the
  // event went out. The pause after it gives a wrong delivery to `main` time to show before its
  // count is checked to be still 2.
  ASSERT_TRUE(received("pill", 3));
  shell.pump_for(200ms);
  EXPECT_EQ(shell.run("main", "return window.got.length;").value(), 2);
  // The page's emit rejects its promise for a malformed name, and the text reaches the test as the
  // error of the run.
  EXPECT_EQ(rejection(shell.run("main", "return await window.__VELMOR_INTERNALS__.emit('bad name!', 1);")),
            "invalid event name `bad name!`");
}

TEST(ShellEvents, AWindowKeepsItsHeldEventsUntilItsPageListensAgain) {
  ShellHarness shell;
  // The holding is set up before the window exists, so nothing can be emitted in between and
  // missed. The limit of 3 is what later cuts five events down to three.
  shell.app().hold_events("pill", {"transcript_final"}, 3);
  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("pill", {40, 40})).ok());
  ASSERT_TRUE(shell.wait_for_page("pill"));
  const std::string listen =
      "window.got = []; window.__VELMOR_INTERNALS__.listen('transcript_final', p => window.got.push(p.n)); return true;";
  // The whole array is compared, so this checks order, duplicates and absence at once. It polls
  // because held events arrive some time after `listen` returns.
  auto got = [&](Json expected) {
    return shell.pump_until([&] {
      auto value = shell.run("pill", "return window.got;");
      return value.ok() && value.value() == expected;
    });
  };
  auto final_event = [&](int n) { (void)shell.handle().emit("transcript_final", Json{{"n", n}}); };

  // Emitted before the page listens: kept, then handed over in order.
  final_event(1);
  final_event(2);
  (void)shell.handle().emit("copilot_state", Json{{"n", 0}});  // not held: gone
  // Gives the three events time to be dispatched while nobody listens. Without the pause they
  // might still be under way when the listener is added, and the test would not exercise the
  // holding.
  shell.pump_for(200ms);
  ASSERT_TRUE(shell.run("pill", listen + " ").ok());
  // This listener would push 'c' if the `copilot_state` event had been kept, and the array could
  // then not stay equal to [1, 2].
  ASSERT_TRUE(shell.run("pill", "window.__VELMOR_INTERNALS__.listen('copilot_state', p => window.got.push('c')); return true;").ok());
  EXPECT_TRUE(got(Json::parse("[1, 2]")));
  // With a listener in place the event goes straight through, after the two that were held and
  // without repeating them.
  final_event(3);
  EXPECT_TRUE(got(Json::parse("[1, 2, 3]")));

  // A reloaded page has no listener until its interface starts again; of what came
  // meanwhile the newest `limit` are kept.
  ASSERT_TRUE(shell.run("pill", "setTimeout(() => location.reload(), 0); return true;").ok());
  // The reload is queued with a timeout so that the script can answer before its document goes
  // away. The pause lets the reload begin, since the old page is still up when the run returns.
  shell.pump_for(300ms);
  ASSERT_TRUE(shell.wait_for_page("pill"));
  // `window.got` lives on the global object of the old document. Finding it undefined proves that
  // the script runs in the new one, where no listener is registered yet.
  ASSERT_TRUE(shell.pump_until([&] { return shell.run("pill", "return window.got === undefined;").value() == true; }));
  // Five events against a limit of 3: 4 and 5 are pushed out by the later ones, which leaves 6, 7
  // and 8 for the next listener.
  for (int n = 4; n <= 8; ++n) final_event(n);
  shell.pump_for(200ms);
  ASSERT_TRUE(shell.run("pill", listen).ok());
  EXPECT_TRUE(got(Json::parse("[6, 7, 8]")));
  // Event 9 must follow the three held ones. It also shows that handing them over emptied the
  // store, because nothing comes a second time.
  final_event(9);
  EXPECT_TRUE(got(Json::parse("[6, 7, 8, 9]")));
}

TEST(ShellEvents, WhatAGoneDocumentWasHandedLastComesAgainToTheNextOne) {
  ShellHarness shell;
  // Two separate limits: up to 10 events of either name wait for a listener, while the last
  // argument names which events already handed over are sent again to a new document, here at most
  // 2 finals.
  shell.app().hold_events("pill", {"transcript_final", "transcript_error"}, 10, shell::ResentEvents{{"transcript_final"}, 2});
  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("pill", {40, 40})).ok());
  ASSERT_TRUE(shell.wait_for_page("pill"));
  // `e.slice(11)` cuts off the 11 characters of "transcript_", so an event `transcript_final` with
  // n 1 is recorded as "final1". One array for both names shows their order relative to each
  // other.
  const std::string listen =
      "window.got = []; for (const e of ['transcript_final', 'transcript_error'])"
      " window.__VELMOR_INTERNALS__.listen(e, p => window.got.push(e.slice(11) + p.n)); return true;";
  auto got = [&](Json expected) {
    return shell.pump_until([&] {
      auto value = shell.run("pill", "return window.got;");
      return value.ok() && value.value() == expected;
    });
  };
  ASSERT_TRUE(shell.run("pill", listen).ok());
  for (int n = 1; n <= 3; ++n) (void)shell.handle().emit("transcript_final", Json{{"n", n}});
  (void)shell.handle().emit("transcript_error", Json{{"n", 1}});
  // The reload may start only once the page has really received all four events. An event still
  // held at that point would count as undelivered and come again for a different reason.
  ASSERT_TRUE(got(Json::parse(R"(["final1", "final2", "final3", "error1"])")));

  // The page reloads: of what it was handed, the newest two finals come again (the error
  // does not), before what was emitted meanwhile.
  ASSERT_TRUE(shell.run("pill", "setTimeout(() => location.reload(), 0); return true;").ok());
  shell.pump_for(300ms);
  ASSERT_TRUE(shell.wait_for_page("pill"));
  // The fourth final is emitted only after the new document is known to be in place, so it is held
  // for that document and not handed to the one that is going away.
  ASSERT_TRUE(shell.pump_until([&] { return shell.run("pill", "return window.got === undefined;").value() == true; }));
  (void)shell.handle().emit("transcript_final", Json{{"n", 4}});
  shell.pump_for(200ms);
  ASSERT_TRUE(shell.run("pill", listen).ok());
  // Traced through: 1, 2 and 3 had been delivered, the resend limit of 2 drops 1, and the held 4
  // follows. An "error1" in the array would mean that an event outside the resend list was
  // repeated.
  EXPECT_TRUE(got(Json::parse(R"(["final2", "final3", "final4"])")));
}

TEST(ShellPages, RunAsOneSecureOriginUnderThePolicy) {
  // Declared before the shell so that it is destroyed after it: the server is there for as long as
  // the pages that call it.
  testing::LoopbackHttp loopback("loop-ok");
  ShellHarness shell;
  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("pill", {40, 40})).ok());
  ASSERT_TRUE(shell.wait_for_page("main"));
  ASSERT_TRUE(shell.wait_for_page("pill"));

  // The hashed module ran, the inline script was refused.
  EXPECT_EQ(shell.run("main", "return [!!window.appRan, !!window.inlineRan, document.getElementById('root').textContent,"
                              " isSecureContext, location.origin];").value(),
            Json::parse(R"([true, false, "fixture", true, "velmor-app://localhost"])"));
  // The violation listener is installed before the script element is appended, or the event could
  // be missed. Awaiting it also makes sure that the refusal has happened by the time `window.late`
  // is read.
  EXPECT_EQ(shell.run("main", "const seen = new Promise(ok => document.addEventListener('securitypolicyviolation',"
                              " e => ok(e.effectiveDirective), {once: true}));"
                              " const s = document.createElement('script'); s.textContent = 'window.late = true';"
                              " document.body.appendChild(s); return [await seen, !!window.late];").value(),
            Json::parse(R"(["script-src-elem", false])"));

  // A route that names no file gets the entry page.
  EXPECT_EQ(shell.run("pill", "return [location.pathname, !!window.appRan];").value(),
            Json::parse(R"(["/floating-pill", true])"));

  // Storage is shared by every window of the origin (each page sees the others' writes
  // shortly after they happen).
  ASSERT_TRUE(shell.run("main", "localStorage.setItem('velmor.shared', 'from-main'); return true;").ok());
  // A failed read counts as "not yet", and so does the null that getItem returns while the write
  // has not reached this page.
  EXPECT_TRUE(shell.pump_until([&] {
    auto value = shell.run("pill", "return localStorage.getItem('velmor.shared');");
    return value.ok() && value.value() == "from-main";
  }));

  // `crypto.subtle` exists only in a secure context, so this proves more than the flag above. The
  // SHA-256 digest of "abc" begins with the bytes ba 78 16 bf, in decimal 186, 120, 22, 191.
  EXPECT_EQ(shell.run("main", "const d = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));"
                              " return Array.from(new Uint8Array(d)).slice(0, 4);").value(),
            Json::parse("[186, 120, 22, 191]"));
  // The clipboard API too is exposed only in a secure context. The method is looked up but not
  // called, so the clipboard of the machine stays untouched.
  EXPECT_EQ(shell.run("main", "return typeof navigator.clipboard.writeText;").value(), "function");
  // A module worker loads its script from the application's own origin. `onerror` rejects the
  // promise, so a worker that fails to load shows up as an error text and not as a wait without
  // end.
  EXPECT_EQ(shell.run("main", "return await new Promise((ok, fail) => {"
                              " const w = new Worker('/assets/worker.mjs', {type: 'module'});"
                              " w.onmessage = e => ok(e.data); w.onerror = e => fail(String(e.message)); });").value(),
            "worker-ok");

  // Loopback on any port is reachable (with a preflight for the token header); another
  // host is refused by the policy.
  std::string fetch_loopback = "const r = await fetch('http://127.0.0.1:" + std::to_string(loopback.port()) +
                               "/stop_recording', {method: 'POST', headers: {'x-control-token': 't'}});"
                               " return await r.text();";
  EXPECT_EQ(shell.run("main", fetch_loopback).value(), "loop-ok");
  // The custom header makes the browser send an OPTIONS request ahead of the POST. The last
  // request recorded is therefore the POST itself, and its Origin header must carry the
  // application's scheme.
  auto requests = loopback.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests.back().find("Origin: velmor-app://localhost"), std::string::npos) << requests.back();
  // The fetch must fail, so its exception is swallowed and the answer comes from the violation
  // event. The `.invalid` domain is reserved and never resolves, so no real host is contacted even
  // if the policy let the request pass.
  auto refused = shell.run("main", "const seen = new Promise(ok => document.addEventListener('securitypolicyviolation',"
                                   " e => ok([e.effectiveDirective, e.blockedURI]), {once: true}));"
                                   " try { await fetch('https://elsewhere.invalid/x'); } catch (e) {}"
                                   " return await seen;");
  ASSERT_TRUE(refused.ok()) << refused.error();
  EXPECT_EQ(refused.value()[0], "connect-src");
  // Only the beginning is compared, so the check holds whether the blocked address is reported
  // with its path or without it.
  EXPECT_EQ(refused.value()[1].get<std::string>().rfind("https://elsewhere.invalid", 0), 0u);
}

// The window is visible and placed where it was asked to be.
bool placed(ShellHarness& shell, shell::Window& window, std::int32_t x, std::int32_t y) {
  // A move is carried out by the window manager some time after it was asked for, so the position
  // is polled. A query that fails counts as not there yet.
  return shell.pump_until([&] {
    auto position = window.inner_position();
    return position.ok() && position.value().x == x && position.value().y == y;
  });
}

TEST(ShellWindows, CompanionWindowPropertiesOperationsAndQueries) {
  ShellHarness shell;
  auto created = shell.handle().create_window(ShellHarness::companion_spec("pill", {1206, 24}));
  ASSERT_TRUE(created.ok()) << created.error();
  auto pill = created.value();
  // Labels are unique: the second request fails, and the window created first goes on working
  // through the handle already held.
  EXPECT_EQ(rejection(shell.handle().create_window(ShellHarness::companion_spec("pill", {0, 0}))),
            "a window labelled `pill` already exists");
  ASSERT_TRUE(placed(shell, *pill, 1206, 24));
  // The width is awaited before the height is read, since the first layout may still be under way.
  // The height then belongs to the same size, 50 by 56.
  EXPECT_TRUE(shell.pump_until([&] { return pill->inner_size().ok() && pill->inner_size().value().width == 50; }));
  EXPECT_EQ(pill->inner_size().value().height, 56u);
  EXPECT_EQ(pill->scale_factor().value(), 1.0);
  // These numbers tie the test to a display of 1920 by 1080 at scale 1. The position asked for
  // above fits on it: 1206 plus a width of 50 ends at 1256.
  auto monitor = pill->current_monitor().value();
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->size.width, 1920u);
  EXPECT_EQ(monitor->size.height, 1080u);
  EXPECT_EQ(monitor->position.x, 0);
  EXPECT_EQ(monitor->scale_factor, 1.0);

  GtkWindow* gtk = shell.app().web_window("pill")->gtk_window();
  EXPECT_FALSE(gtk_window_get_decorated(gtk));
  EXPECT_FALSE(gtk_window_get_resizable(gtk));
  // A window can be transparent only if it uses the screen's visual with an alpha channel. On a
  // display without one the second call gives null and the comparison fails, so the test needs
  // such a display.
  EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(gtk)), gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(gtk))));
  // The "above" state is reported back by the window manager, so it arrives later and needs one to
  // be running.
  EXPECT_TRUE(shell.pump_until(
      [&] { return (gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(gtk))) & GDK_WINDOW_STATE_ABOVE) != 0; }));
  EXPECT_FALSE(pill->is_focused().value());  // it did not take the focus when it appeared

  ASSERT_TRUE(pill->set_position({300, 200}).ok());
  EXPECT_TRUE(placed(shell, *pill, 300, 200));
  ASSERT_TRUE(pill->set_size({360, 140}).ok());
  EXPECT_TRUE(shell.pump_until([&] {
    auto size = pill->inner_size();
    return size.ok() && size.value().width == 360 && size.value().height == 140;
  }));
  ASSERT_TRUE(pill->hide().ok());
  // Hiding and showing take effect at once when called on the main thread, so they are checked
  // without pumping. Minimizing and focusing wait for the window manager and have to be polled.
  EXPECT_FALSE(pill->is_visible().value());
  ASSERT_TRUE(pill->show().ok());
  EXPECT_TRUE(pill->is_visible().value());
  ASSERT_TRUE(pill->minimize().ok());
  EXPECT_TRUE(shell.pump_until([&] { return pill->is_minimized().value(); }));
  ASSERT_TRUE(pill->unminimize().ok());
  EXPECT_TRUE(shell.pump_until([&] { return !pill->is_minimized().value(); }));
  ASSERT_TRUE(pill->set_focus().ok());
  EXPECT_TRUE(shell.pump_until([&] { return pill->is_focused().value(); }));

  // From another thread: operations are posted, queries wait for the main thread.
  std::optional<Result<shell::PhysicalPosition>> asked;
  std::thread other([&] {
    (void)pill->set_position({500, 400});
    std::this_thread::sleep_for(300ms);
    asked = pill->inner_position();
  });
  // Pumping has to come before the join: the query on the other thread is answered by this loop,
  // and joining first would leave the two threads waiting for each other.
  EXPECT_TRUE(shell.pump_until([&] { return asked.has_value(); }));
  other.join();
  ASSERT_TRUE(asked->ok()) << asked->error();
  EXPECT_TRUE(placed(shell, *pill, 500, 400));

  ASSERT_TRUE(pill->close().ok());
  EXPECT_TRUE(shell.pump_until([&] { return shell.handle().get_window("pill") == nullptr; }));
  // The handle held here outlives the window. Using it after the close gives an error naming the
  // window, for operations and queries alike.
  EXPECT_EQ(rejection(pill->show()), "window `pill` is closed");
  EXPECT_EQ(rejection(pill->is_visible()), "window `pill` is closed");
}

// Shown before its page commits, a window would paint an empty frame first and hold up the
// page's own first content: it appears with its page, and counts as visible meanwhile.
TEST(ShellWindows, AWindowAppearsWithItsPage) {
  ShellHarness shell;
  auto main = shell.app().web_window("main");
  GtkWidget* main_gtk = GTK_WIDGET(main->gtk_window());
  // Nothing has pumped the loop since the window was made, so its page cannot have committed. GTK
  // reports the widget as hidden while `is_visible` already answers true, because it reports what
  // was asked for.
  EXPECT_FALSE(gtk_widget_get_visible(main_gtk));
  EXPECT_TRUE(main->is_visible().value());
  ASSERT_TRUE(shell.wait_for_page("main"));
  EXPECT_TRUE(gtk_widget_get_visible(main_gtk));
  // Visible is a flag that GTK sets at once; mapped means the window is really on the screen,
  // which takes further turns of the loop.
  EXPECT_TRUE(shell.pump_until([&] { return gtk_widget_get_mapped(main_gtk) != FALSE; }));

  // Hidden before its page came, a window stays hidden; shown, it appears at once.
  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("pill", {40, 40})).ok());
  auto pill = shell.app().web_window("pill");
  // Hiding withdraws the appearance that was waiting for the page. Without that, the arrival of
  // the page on the next line would bring up a window the caller had hidden.
  ASSERT_TRUE(pill->hide().ok());
  ASSERT_TRUE(shell.wait_for_page("pill"));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(pill->gtk_window())));
  EXPECT_FALSE(pill->is_visible().value());
  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("banner", {80, 80})).ok());
  auto banner = shell.app().web_window("banner");
  ASSERT_TRUE(banner->show().ok());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(banner->gtk_window())));
}

// A page that cannot load still gets its window, with WebKit's error page in it.
TEST(ShellWindows, AWindowWhosePageFailsToLoadStillAppears) {
  ShellHarness::Options options;
  // The fixture holds one file and it is not the entry page, so the load of `main` has nothing to
  // serve and fails.
  options.files = {{"/elsewhere.html", "<p>not the entry page</p>"}};
  ShellHarness shell(options);
  GtkWidget* main = GTK_WIDGET(shell.app().web_window("main")->gtk_window());
  EXPECT_TRUE(shell.pump_until([&] { return gtk_widget_get_visible(main) != FALSE; }));
}

TEST(ShellWindows, CloseRequestsGoThroughTheWindowHook) {
  ShellHarness::Options options;
  std::vector<std::string> seen;
  // The hook is passed to the harness constructor, before there is an App to ask, so this pointer
  // starts null and is filled in afterwards. It and `seen` are declared before the shell because
  // the hook refers to both and may still run while the shell is torn down.
  shell::App* shell_app = nullptr;
  options.window_hook = [&](shell::Window& window, shell::WindowEvent& event) {
    using Kind = shell::WindowEvent::Kind;
    if (event.kind == Kind::CloseRequested) {
      seen.push_back("close " + window.label());
      if (window.label() == "main") {
        // Preventing the close keeps `main` alive and registered; hiding it makes it look closed
        // to the user. Windows with other labels fall through and are destroyed.
        event.prevent_close();
        (void)window.hide();
      }
    }
    if (event.kind == Kind::Destroyed) {
      // By the time Destroyed is reported the label must be free again, so that a hook could
      // create a window of the same name. If it were still taken, the added text would break the
      // comparison at the end.
      bool registered = shell_app && shell_app->handle().get_window(window.label()) != nullptr;
      seen.push_back("destroyed " + window.label() + (registered ? " (still registered)" : ""));
    }
  };
  ShellHarness shell(options);
  shell_app = &shell.app();
  ASSERT_TRUE(shell.wait_for_page("main"));
  auto main = shell.handle().get_window("main");
  // A close asked for by the page itself passes the same hook as one asked for natively, which is
  // what `pill` uses below.
  ASSERT_TRUE(shell.invoke("main", "plugin:window|close").ok());
  EXPECT_TRUE(shell.pump_until([&] { return !main->is_visible().value(); }));
  EXPECT_NE(shell.handle().get_window("main"), nullptr);

  ASSERT_TRUE(shell.handle().create_window(ShellHarness::companion_spec("pill", {40, 40})).ok());
  ASSERT_TRUE(shell.handle().get_window("pill")->close().ok());
  EXPECT_TRUE(shell.pump_until([&] { return shell.handle().get_window("pill") == nullptr; }));
  // `main` has no "destroyed" entry because its close was prevented. For `pill` the request comes
  // before the destruction.
  EXPECT_EQ(seen, (std::vector<std::string>{"close main", "close pill", "destroyed pill"}));
}

TEST(ShellRun, ExitAndRestartRequestsPassTheRunEventHookAndTheLastWindowAsksToExit) {
  ShellHarness shell;
  std::vector<std::optional<int>> requests;
  // The counter refuses the first three requests (3, 2, 1) and lets the fourth through at 0, so
  // one hook serves the whole test.
  int refuse = 3;
  shell.app().on_run_event([&](const shell::AppHandle&, shell::RunEvent& event) {
    if (event.kind != shell::RunEvent::Kind::ExitRequested) return;
    requests.push_back(event.exit_code);
    if (refuse-- > 0) event.prevent_exit();
  });
  ASSERT_TRUE(shell.wait_for_page("main"));
  ASSERT_TRUE(shell.invoke("main", "plugin:process|exit", {{"code", 7}}).ok());
  ASSERT_TRUE(shell.pump_until([&] { return requests.size() == 1; }));
  EXPECT_FALSE(shell.app().restart_pending());
  // A restart waits for whichever exit request finally passes.
  ASSERT_TRUE(shell.invoke("main", "plugin:process|restart").ok());
  ASSERT_TRUE(shell.pump_until([&] { return requests.size() == 2; }));
  // The request was refused, but the wish to restart outlives the refusal; only the exit itself is
  // put off.
  EXPECT_TRUE(shell.app().restart_pending());
  EXPECT_FALSE(shell.app().exit_requested());

  // Closing the last window asks to exit without a status.
  ASSERT_TRUE(shell.handle().get_window("main")->close().ok());
  // This hook refuses the exit and not the close, so the window is gone while the application
  // keeps running without one.
  ASSERT_TRUE(shell.pump_until([&] { return requests.size() == 3; }));
  EXPECT_FALSE(shell.app().exit_requested());

  // A request from another thread must be posted and not carried out there: the join blocks the
  // loop, and the flag is awaited only afterwards.
  std::thread([&] { shell.handle().request_exit(0); }).join();
  ASSERT_TRUE(shell.pump_until([&] { return shell.app().exit_requested(); }));
  // In order: the page's status 7, the restart with status 0, the last window with no status, and
  // the final 0 from the thread. An absent status stays distinct from 0.
  EXPECT_EQ(requests, (std::vector<std::optional<int>>{7, 0, std::nullopt, 0}));
}

// The dialog a command opened, once it shows.
GtkWidget* open_dialog(ShellHarness& shell) {
  GtkWidget* found = nullptr;
  // GTK keeps a list of all top-level windows, so the dialog is found without the shell exposing
  // it. A dialog that is not yet visible is passed over, and null is returned if none shows in
  // time.
  shell.pump_until([&] {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
      if (GTK_IS_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) found = GTK_WIDGET(it->data);
    }
    // The list itself belongs to the caller and must be freed; the windows in it still belong to
    // GTK and must not be.
    g_list_free(toplevels);
    return found != nullptr;
  });
  return found;
}

// Answers a dialog as the user's button would. A file chooser holds an answer back
// while it is still loading its folder, so the answer is repeated until it is taken.
bool answer_dialog(ShellHarness& shell, GtkWidget* dialog, int response) {
  // The weak pointer makes GObject set this local variable to null when the dialog is destroyed.
  // That is how the loop learns that the answer was taken.
  g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
  bool taken = shell.pump_until([&] {
    // The dialog can go away between two rounds, so it is checked before each response; responding
    // through a null pointer would be an error in GTK.
    if (!dialog) return true;
    gtk_dialog_response(GTK_DIALOG(dialog), response);
    shell.pump_for(100ms);
    return dialog == nullptr;
  });
  // If the dialog is still alive, the registration must be undone: it holds the address of a local
  // variable, and destroying the dialog later would write to a stack frame that no longer exists.
  if (dialog) g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
  return taken;
}

// Picks `path` in the open dialog the page has just asked for, titled `title`.
bool choose_in_open_dialog(ShellHarness& shell, const std::string& path, const char* title) {
  GtkWidget* dialog = open_dialog(shell);
  if (!dialog) return false;
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), title);
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());
  // The chooser selects a file only after it has loaded the folder, so the selection is read back
  // until it matches. An answer sent earlier could return no file. The name is a fresh copy each
  // time and must be freed; g_free accepts null.
  bool selected = shell.pump_until([&] {
    char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    bool same = name && path == name;
    g_free(name);
    return same;
  });
  return selected && answer_dialog(shell, dialog, GTK_RESPONSE_ACCEPT);
}

TEST(ShellFiles, FsCommandsReachOnlyWhatADialogPicked) {
  ShellHarness shell;
  ASSERT_TRUE(shell.wait_for_page("main"));
  auto docs = shell.dir() / "docs";
  std::filesystem::create_directories(docs);
  // The stream is a temporary, so it is closed and flushed at the end of this statement and the
  // text is on disk before anyone reads it.
  std::ofstream(docs / "picked.txt") << "picked text";
  std::ofstream(docs / "other.txt") << "other";
  auto read = [&](const std::filesystem::path& path) {
    return shell.invoke("main", "plugin:fs|read_text_file", {{"path", path.string()}});
  };
  // The file exists and this process can read it, yet it is refused: without a pick there is no
  // grant.
  EXPECT_EQ(rejection(read(docs / "other.txt")), "forbidden path: " + (docs / "other.txt").string());

  // The promise is stored on the page and the script returns at once. Awaiting it here would keep
  // `run` from returning, and the test could never answer the dialog the promise depends on.
  ASSERT_TRUE(shell.run("main", "window.pick = window.__VELMOR_INTERNALS__.invoke('plugin:dialog|open',"
                                " {options: {title: 'Attach', filters: [{name: 'Text', extensions: ['txt']}]}});"
                                " return true;").ok());
  std::string picked = (docs / "picked.txt").string();
  ASSERT_TRUE(choose_in_open_dialog(shell, picked, "Attach"));
  EXPECT_EQ(shell.run("main", "return await window.pick;").value(), picked);

  EXPECT_EQ(read(docs / "picked.txt").value(), "picked text");
  EXPECT_EQ(shell.invoke("main", "plugin:fs|read_file", {{"path", picked}}).value(), "cGlja2VkIHRleHQ=");  // base64
  // The grant covers the picked file and not its folder, so the neighbour is still refused. The
  // next check names that same neighbour through `..`, which the path operators leave in place, so
  // the shell receives it unresolved.
  EXPECT_EQ(rejection(read(docs / "other.txt")), "forbidden path: " + (docs / "other.txt").string());
  EXPECT_EQ(rejection(read(docs / ".." / "docs" / "other.txt")),
            "forbidden path: " + (docs / ".." / "docs" / "other.txt").string());
  EXPECT_EQ(rejection(read("docs/picked.txt")), "path must be absolute: docs/picked.txt");

  // A save dialog's path may then be written.
  std::string target = (docs / "filled.pdf").string();
  // `dump` turns the path into a quoted and escaped string that is also valid in a script, so
  // characters in the temporary folder's name cannot break it.
  ASSERT_TRUE(shell.run("main", "window.saved = window.__VELMOR_INTERNALS__.invoke('plugin:dialog|save',"
                                " {options: {defaultPath: " + Json(target).dump() + "}}); return true;").ok());
  GtkWidget* dialog = open_dialog(shell);
  ASSERT_NE(dialog, nullptr);
  // In a save dialog the proposed name is text in an entry and belongs to no file yet, so it is
  // read with this call and not as a selected file.
  char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  EXPECT_STREQ(name, "filled.pdf");
  g_free(name);
  ASSERT_TRUE(answer_dialog(shell, dialog, GTK_RESPONSE_ACCEPT));
  EXPECT_EQ(shell.run("main", "return await window.saved;").value(), target);
  // The target does not exist until this write. The bytes are sent as an array of numbers, and 37,
  // 80, 68, 70 are the characters "%PDF".
  ASSERT_TRUE(shell.invoke("main", "plugin:fs|write_file", {{"path", target}, {"data", {37, 80, 68, 70}}}).ok());
  std::ifstream written(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "%PDF");

  // A dismissed dialog answers null and grants nothing.
  ASSERT_TRUE(shell.run("main", "window.none = window.__VELMOR_INTERNALS__.invoke('plugin:dialog|open', {});"
                                " return true;").ok());
  dialog = open_dialog(shell);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(answer_dialog(shell, dialog, GTK_RESPONSE_CANCEL));
  EXPECT_EQ(shell.run("main", "return await window.none;").value(), nullptr);
}

// An e-mail attachment may be as large as 25 MiB; the page reads it through the bridge
// as base64 text, and every byte arrives.
TEST(ShellFiles, ALargePickedFileReadsWhole) {
  ShellHarness shell;
  ASSERT_TRUE(shell.wait_for_page("main"));
  std::string picked = (shell.dir() / "recording.zip").string();
  // 25 MiB is 26,214,400 bytes.
  constexpr std::size_t kSize = 25 * 1024 * 1024;
  std::uint64_t expected = 0;
  {
    std::string bytes(kSize, '\0');
    for (std::size_t i = 0; i < kSize; ++i) {
      // The second term shifts the pattern by one for each block of 4096, so a lost, repeated or
      // swapped block changes the checksum. Byte 0 is 0, while byte 4096 is (28672 + 1) & 0xff =
      // 1; without the shift both would be 0.
      bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
      // The page computes the same sum with ordinary numbers. The value before the remainder stays
      // below about 3.2e10, far within what a double holds exactly. The cast gives 0 to 255 as
      // charCodeAt does, where a signed char could be negative.
      expected = (expected * 31 + static_cast<unsigned char>(bytes[i])) % 1000000007;
    }
    std::ofstream(picked, std::ios::binary) << bytes;
  }
  ASSERT_TRUE(shell.run("main", "window.pick = window.__VELMOR_INTERNALS__.invoke('plugin:dialog|open',"
                                " {options: {title: 'Attach file'}}); return true;").ok());
  ASSERT_TRUE(choose_in_open_dialog(shell, picked, "Attach file"));
  // The read holds the main loop while the shell gathers the bytes: it starts after this
  // call has answered, and the page is asked for its result until it has one.
  ASSERT_TRUE(shell.run("main", "const path = await window.pick;"
                                " window.read = null;"
                                " setTimeout(() => window.__VELMOR_INTERNALS__.invoke('plugin:fs|read_file', {path}).then("
                                "   text => {"
                                "     const bytes = atob(text);"
                                "     let sum = 0;"
                                "     for (let i = 0; i < bytes.length; i++) sum = (sum * 31 + bytes.charCodeAt(i)) % 1000000007;"
                                "     window.read = [bytes.length, sum];"
                                "   }, error => { window.read = String(error); }), 200);"
                                " return true;").ok());
  Json read;
  // The page's value stays null until the read has finished either way. A failure stores its text
  // instead of the pair, which ends the wait early and shows the reason in the comparison below.
  ASSERT_TRUE(shell.pump_until([&] {
    auto answer = shell.run("main", "return window.read;");
    if (answer.ok()) read = answer.value();
    return !read.is_null();
  }, 180s));
  EXPECT_EQ(read, Json::array({kSize, expected}));
}

// Every way a page might name a place outside a picked folder, through each file-system
// command: refused alike (so nothing tells whether the place exists), and nothing there
// is read, written or created.
TEST(ShellFiles, HostilePathsReachNothingOutsideAPickedFolder) {
  namespace fs = std::filesystem;
  ShellHarness shell;
  ASSERT_TRUE(shell.wait_for_page("main"));
  auto root = shell.dir() / "hostile";
  auto picked = root / "picked";
  auto outside = root / "outside";
  fs::create_directories(picked / "sub");
  fs::create_directories(outside);
  // Its name starts with the full text of the picked folder's name, so a check that compared plain
  // prefixes would let it through.
  fs::create_directories(root / "pickedother");
  std::ofstream(picked / "inside.txt") << "inside";
  std::ofstream(outside / "secret.txt") << "secret";
  std::ofstream(root / "pickedother" / "x.txt") << "x";
  fs::create_symlink(picked / "inside.txt", picked / "live-in");
  // This link points to a name inside the folder that does not exist yet; writing through it at
  // the end of the test has to create that file.
  fs::create_symlink(picked / "made-by-link.txt", picked / "dangling-in");
  fs::create_symlink(outside / "secret.txt", picked / "live-out");
  fs::create_symlink(outside / "planted.txt", picked / "dangling-out");
  // A relative target is resolved from the folder that holds the link, so this leads from `picked`
  // up to `root` and into `outside`.
  fs::create_symlink("../outside/planted.txt", picked / "dangling-out-relative");
  fs::create_symlink(outside, picked / "folder-out");

  ASSERT_TRUE(shell.run("main", "window.pick = window.__VELMOR_INTERNALS__.invoke('plugin:dialog|open',"
                                " {options: {directory: true}}); return true;").ok());
  GtkWidget* dialog = open_dialog(shell);
  ASSERT_NE(dialog, nullptr);
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), picked.c_str());
  ASSERT_TRUE(shell.pump_until([&] {
    char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    bool selected = name && picked.string() == name;
    g_free(name);
    return selected;
  }));
  ASSERT_TRUE(answer_dialog(shell, dialog, GTK_RESPONSE_ACCEPT));
  ASSERT_EQ(shell.run("main", "return await window.pick;").value(), picked.string());

  // Text up to the NUL names an outside file; the ".."s after it cancel that text out
  // again for a check that reads past the NUL, ending in the picked folder.
  std::string planted = (outside / "planted.txt").string();
  std::string climb;
  // One step up for each part of the path below the root: a path such as /a/b/c.txt has three
  // parts and gives "/../../..". Appending the picked folder then makes the text end inside it.
  for ([[maybe_unused]] const auto& part : fs::path(planted).relative_path()) climb += "/..";
  // Built by count, because a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  enum class Refusal { Nul, Relative, Forbidden };
  struct Case {
    const char* what;
    // A std::string keeps the text after an embedded NUL; a C string would end there and spoil the
    // first cases.
    std::string path;
    Refusal refusal;
  };
  const std::string p = picked.string();
  // In "`..` after a link", cancelling names as text gives picked/outside/planted.txt, which looks
  // inside. The system follows `folder-out` first, so `..` leads to `root` and the path to
  // root/outside/planted.txt. A check must therefore resolve links before it applies `..`.
  const Case cases[] = {
      {"NUL, then a climb back into the folder", planted + nul + climb + p, Refusal::Nul},
      {"NUL inside a name", p + "/sub" + nul + "/../inside.txt", Refusal::Nul},
      {"NUL alone", p + "/inside.txt" + nul, Refusal::Nul},
      {"live link out", p + "/live-out", Refusal::Forbidden},
      {"dangling link out", p + "/dangling-out", Refusal::Forbidden},
      {"dangling relative link out", p + "/dangling-out-relative", Refusal::Forbidden},
      {"folder link out", p + "/folder-out", Refusal::Forbidden},
      {"below a folder link out", p + "/folder-out/secret.txt", Refusal::Forbidden},
      {"new name below a folder link out", p + "/folder-out/planted.txt", Refusal::Forbidden},
      {".. out of the folder", p + "/../outside/planted.txt", Refusal::Forbidden},
      {".. chain from below", p + "/sub/../../outside/secret.txt", Refusal::Forbidden},
      {".. past a missing folder", p + "/missing/../../outside/planted.txt", Refusal::Forbidden},
      {".. after a link", p + "/folder-out/../outside/planted.txt", Refusal::Forbidden},
      {"a folder sharing the prefix", p + "other/x.txt", Refusal::Forbidden},
      {"the folder above", root.string(), Refusal::Forbidden},
      {"relative", "picked/inside.txt", Refusal::Relative},
      {"empty", "", Refusal::Relative},
  };
  // The extra arguments make each command complete apart from its path, so a refusal can only be
  // about the path. The recursive option lets mkdir create missing parents, which would leave
  // traces if a path got through.
  const std::pair<const char*, Json> commands[] = {
      {"read_text_file", Json::object()},
      {"read_file", Json::object()},
      {"write_file", {{"data", "planted"}}},
      {"mkdir", {{"options", {{"recursive", true}}}}},
      {"exists", Json::object()},
      {"read_dir", Json::object()},
  };
  // 17 paths through 6 commands give 102 refusals. The text depends on the kind of path and never
  // on the command or on whether the target exists.
  for (const auto& c : cases) {
    std::string expected = c.refusal == Refusal::Nul        ? "invalid path: it contains a NUL byte"
                           : c.refusal == Refusal::Relative ? "path must be absolute: " + c.path
                                                            : "forbidden path: " + c.path;
    for (const auto& [command, extra] : commands) {
      Json args = extra;
      args["path"] = c.path;
      EXPECT_EQ(rejection(shell.invoke("main", std::string("plugin:fs|") + command, args)), expected)
          << c.what << " · " << command;
    }
  }
  auto names_in = [](const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  };
  // A write or mkdir that got through would have left `planted.txt` here. The names are checked on
  // disk, because a command could report a refusal and still have done something.
  EXPECT_EQ(names_in(outside), std::set<std::string>{"secret.txt"});
  EXPECT_EQ(names_in(root), (std::set<std::string>{"outside", "picked", "pickedother"}));
  // The name alone would not show that the file had been overwritten, so its content is compared
  // too.
  std::ifstream secret(outside / "secret.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");

  // Links that stay inside are followed.
  auto invoke = [&](const char* command, Json args) { return shell.invoke("main", command, args); };
  EXPECT_EQ(invoke("plugin:fs|read_text_file", {{"path", p + "/live-in"}}).value(), "inside");
  EXPECT_EQ(invoke("plugin:fs|read_text_file", {{"path", p + "/sub/../inside.txt"}}).value(), "inside");
  // The link's target is missing but lies within the folder, so the write follows it and creates
  // the target.
  ASSERT_TRUE(invoke("plugin:fs|write_file", {{"path", p + "/dangling-in"}, {"data", "made"}}).ok());
  std::ifstream made(picked / "made-by-link.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), "made");
  // Inside the folder a missing name gets a plain false; outside it the same command is refused,
  // which keeps the two answers apart.
  EXPECT_EQ(invoke("plugin:fs|exists", {{"path", p + "/absent"}}).value(), false);
  EXPECT_EQ(invoke("plugin:fs|exists", {{"path", p + "/live-in"}}).value(), true);
  // A listing describes links as links: it says nothing of what lies outside.
  auto listing = invoke("plugin:fs|read_dir", {{"path", p}});
  ASSERT_TRUE(listing.ok()) << listing.error();
  for (const auto& entry : listing.value()) {
    if (entry["name"] != "live-out" && entry["name"] != "folder-out") continue;
    // One link leads to a file and the other to a folder, so following them would set `isFile` or
    // `isDirectory`. Both being false shows that the entry describes the link.
    EXPECT_EQ(entry["isSymlink"], true) << entry;
    EXPECT_EQ(entry["isDirectory"], false) << entry;
    EXPECT_EQ(entry["isFile"], false) << entry;
  }

  // The other texts that reach the system whole: an address to open, a dialog's folder.
  EXPECT_EQ(rejection(invoke("plugin:shell|open", {{"path", "http://x" + nul + "@evil/"}})),
            "not allowed to open an address with control characters");
  // The folder is checked before a dialog opens: the answer comes although nobody here responds to
  // one.
  EXPECT_EQ(rejection(invoke("plugin:dialog|save", {{"options", {{"defaultPath", planted + nul + climb + p}}}})),
            "invalid defaultPath: it contains a NUL byte");
}

TEST(ShellTray, TheSetupHookMenuDrivesTheApplication) {
  ShellHarness shell(ShellHarness::with_tray());
  EXPECT_EQ(shell.handle().tray_by_id("other"), nullptr);
  // The tray exists before the setup hook runs; the menu examined below is read after it.
  ASSERT_NE(shell.handle().tray_by_id("main-tray"), nullptr);
  ASSERT_TRUE(setup_app(shell.handle(), shell.control_server()).ok());

  GtkMenu* menu = shell.app().gtk_tray("main-tray")->gtk_menu();
  // This returns a new list that the caller frees, while the items stay with the menu. They remain
  // valid after the list is released below.
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  std::vector<std::string> labels;
  for (GList* it = items; it; it = it->next) {
    // A separator is itself a kind of menu item, so its type has to be tested before a label is
    // asked for.
    labels.push_back(GTK_IS_SEPARATOR_MENU_ITEM(it->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(it->data)));
  }
  ASSERT_EQ(labels, (std::vector<std::string>{"Open Velmor", "-", "Quit Velmor"}));
  // The separator takes index 1, so the quit item is at 2. The ASSERT on the labels guarantees
  // that both positions exist.
  GtkMenuItem* open = GTK_MENU_ITEM(g_list_nth_data(items, 0));
  GtkMenuItem* quit = GTK_MENU_ITEM(g_list_nth_data(items, 2));
  g_list_free(items);

  auto main = shell.handle().get_window("main");
  // The window is hidden first, so its being visible afterwards can only come from the menu item.
  // Activating an item emits the same signal as a click.
  ASSERT_TRUE(main->hide().ok());
  gtk_menu_item_activate(open);
  EXPECT_TRUE(shell.pump_until([&] { return main->is_visible().value(); }));

  std::vector<std::optional<int>> requests;
  // This hook records and does not refuse, so the first request goes through; quitting from the
  // menu asks for status 0, exactly once.
  shell.app().on_run_event([&](const shell::AppHandle&, shell::RunEvent& event) {
    if (event.kind == shell::RunEvent::Kind::ExitRequested) requests.push_back(event.exit_code);
  });
  gtk_menu_item_activate(quit);
  EXPECT_TRUE(shell.pump_until([&] { return shell.app().exit_requested(); }));
  EXPECT_EQ(requests, (std::vector<std::optional<int>>{0}));
}

}  // namespace
}  // namespace velmor
