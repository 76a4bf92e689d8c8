// Notifications travel to the desktop's notification service over the session bus; here
// a bus of the test's own carries them to a stand-in service that records them.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "support/private_desktop.hpp"
#include "support/shell_harness.hpp"

namespace velmor {
namespace {

using testing::ShellHarness;

// GDBus checks incoming calls against this description before the handler runs: a method it does
// not name or arguments of another signature are turned down by the library. The eight "in"
// arguments must therefore match the format string in on_call, and the single "out" argument must
// match the type of its reply.
constexpr const char* kInterface = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
  </interface>
</node>)XML";

// Filled by GDBus callbacks, which run from the main context of the thread that registered them.
// They fire only while that context is being iterated, so no lock is needed, but a test has to
// pump before it looks.
struct Received {
  std::vector<std::vector<std::string>> notifications;  // app name, summary, body
  bool name_owned = false;
};

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
  if (std::string(method) != "Notify") return;
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  guint32 replaces = 0;
  // The "&s" parts lend pointers into the variant instead of copying, so the strings are good only
  // while `parameters` lives; the push_back below makes the copies. The null pointers skip the
  // actions, the hints and the timeout.
  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr, nullptr);
  static_cast<Received*>(data)->notifications.push_back({app, summary, body});
  // A method call has to be answered, or the sender waits until its own timeout. The reply is a
  // tuple holding one unsigned number, as the interface declares.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
}

template <class T>
std::string rejection(const Result<T>& answer) {
  return answer.ok() ? "(it succeeded)" : answer.error();
}

TEST(ShellNotifications, NotifyReachesTheDesktopsNotificationService) {
  // This precedes the first use of the session bus, because GIO shares one session connection per
  // process and an open one would not move to a new address.
  ASSERT_TRUE(testing::use_private_session_bus());
  ShellHarness shell;
  ASSERT_TRUE(shell.wait_for_page("main"));

  Received received;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << (error ? error->message : "");
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  GDBusInterfaceVTable table{on_call, nullptr, nullptr, {}};
  guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &table,
                                                   &received, nullptr, nullptr);
  // The name is requested after the object is registered, so that whoever sees the name on the bus
  // also finds something answering at the path.
  guint name = g_bus_own_name_on_connection(
      bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer data) { static_cast<Received*>(data)->name_owned = true; }, nullptr,
      &received, nullptr);
  // Ownership is granted asynchronously. A notification sent before the callback has run could
  // find no service under the name.
  ASSERT_TRUE(shell.pump_until([&] { return received.name_owned; }));

  EXPECT_EQ(shell.invoke("main", "plugin:notification|is_permission_granted").value(), true);
  EXPECT_EQ(shell.invoke("main", "plugin:notification|request_permission").value(), "granted");
  EXPECT_EQ(shell.invoke("main", "plugin:notification|notify",
                         {{"options", {{"title", "Your mic just turned on"}, {"body", "Record this conversation with Velmor?"}}}})
                .value(),
            nullptr);
  ASSERT_EQ(received.notifications.size(), 1u);
  EXPECT_EQ(received.notifications[0],
            (std::vector<std::string>{"Velmor", "Your mic just turned on", "Record this conversation with Velmor?"}));
  EXPECT_EQ(rejection(shell.invoke("main", "plugin:notification|notify", {{"body", "no title"}})),
            "notification: a title is required");

  // Without the service the caller learns why.
  g_bus_unown_name(name);
  g_dbus_connection_unregister_object(bus, object);
  g_dbus_node_info_unref(node);
  auto failed = shell.invoke("main", "plugin:notification|notify", {{"title", "t"}});
  ASSERT_FALSE(failed.ok());
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(failed.error().rfind("notification: ", 0), 0u) << failed.error();
  g_object_unref(bus);
}

}  // namespace
}  // namespace velmor
