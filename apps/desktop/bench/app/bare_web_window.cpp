// The yardstick of the window benchmarks: a bare GTK window holding one WebKit web view
// with WebKit's default settings, loading a trivial page, and nothing else. One setting is
// the application's: hardware acceleration "never". Without a GPU the default policy
// composites in software, which costs a first paint about a second; a yardstick that pays
// it would flatter the application.
//
// Once the page has painted its first content it prints
//   first-contentful-paint <milliseconds since the epoch> <navigation start, the same>
// (the page's own Paint Timing entry and time origin, as the benchmark reads them from the
// application's page too) and stays open until it is terminated, so that its memory can
// be measured.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare window</title></head>"
    "<body><h1>A bare window</h1><p>One web view, a trivial page.</p></body></html>";

// The first contentful paint and the navigation's start as milliseconds since the epoch,
// or null while there is no paint yet.
constexpr const char* kFirstPaint =
    "const entry = performance.getEntriesByName('first-contentful-paint')[0];"
    "return entry ? [performance.timeOrigin + entry.startTime, performance.timeOrigin] : null;";

void ask_for_first_paint(WebKitWebView* view);

void on_first_paint_answer(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  if (!value) {
    std::fprintf(stderr, "bare window: %s\n", error ? error->message : "script failed");
    g_clear_error(&error);
    return;
  }
  if (jsc_value_is_array(value)) {
    JSCValue* paint = jsc_value_object_get_property_at_index(value, 0);
    JSCValue* origin = jsc_value_object_get_property_at_index(value, 1);
    std::printf("first-contentful-paint %.3f %.3f\n", jsc_value_to_double(paint), jsc_value_to_double(origin));
    std::fflush(stdout);
    g_object_unref(paint);
    g_object_unref(origin);
    g_object_unref(value);
    return;
  }
  g_object_unref(value);
  g_timeout_add(
      10,
      [](gpointer data) {
        ask_for_first_paint(WEBKIT_WEB_VIEW(data));
        return G_SOURCE_REMOVE;
      },
      view);
}

void ask_for_first_paint(WebKitWebView* view) {
  webkit_web_view_call_async_javascript_function(view, kFirstPaint, -1, nullptr, nullptr, nullptr, nullptr,
                                                  on_first_paint_answer, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) ask_for_first_paint(view);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
