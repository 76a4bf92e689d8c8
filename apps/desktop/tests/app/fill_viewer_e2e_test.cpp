// The real application against a backend stand-in: a filled form opens in the viewer, which
// draws the PDF with pdf.js in its module worker (served from the embedded files under the
// page's policy), pages through it, saves it through the save dialog, and shows the filled
// values instead when the file or the worker fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/standin.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

using testing::WebDriverSession;

constexpr const char* kUserId = "7d1c2a52-1b8c-4a57-9a39-7b0d3a2d0001";
constexpr const char* kTemplateId = "7d1c2a52-1b8c-4a57-9a39-7b0d3a2d00d1";
constexpr const char* kMeetingId = "7d1c2a52-1b8c-4a57-9a39-7b0d3a2d00aa";

// A small PDF, all plain text: one line of Helvetica per page, with a correct cross-reference table.
std::string two_page_pdf() {
  const std::vector<std::string> lines = {"Lease agreement page one", "Lease agreement page two"};
  std::vector<std::string> objects(3 + 2 * lines.size() + 1);
  std::string kids;
  for (std::size_t i = 0; i < lines.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(lines.size()) + " >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string stream = "BT /F1 28 Tf 72 700 Td (" + lines[i] + ") Tj ET";
    objects[4 + 2 * i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                         std::to_string(5 + 2 * i) + " 0 R >>";
    objects[5 + 2 * i] = "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets(objects.size());
  for (std::size_t id = 1; id < objects.size(); ++id) {
    offsets[id] = pdf.size();
    pdf += std::to_string(id) + " 0 obj\n" + objects[id] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size()) + "\n0000000000 65535 f \n";
  for (std::size_t id = 1; id < objects.size(); ++id) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[id]);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size()) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string shows(const std::string& text) { return "document.body.innerText.includes(" + Json(text).dump() + ")"; }

std::string page_shows(const std::string& text) { return "return " + shows(text) + ";"; }

// Clicks the button of a fill's row whose text includes `label`. Clicks are made after the
// script returned: a WebDriver script that opens or closes the viewer itself (the PDF worker
// busy beside it) may never get its answer back from WebKit.
std::string click_row_button(const std::string& fill_id, const std::string& label) {
  return "const b = [...document.querySelectorAll('[data-fill-id=\"" + fill_id + "\"] button')].find(b => b.textContent.includes(" +
         Json(label).dump() + ")); if (!b || b.disabled) return false; setTimeout(() => b.click()); return true;";
}

constexpr const char* kPreview = "return document.querySelector('[data-testid=fill-preview]')?.dataset.preview ?? null;";
constexpr const char* kRenderFallback =
    "return document.querySelector('[data-testid=fill-field-list]')?.dataset.reason === 'render';";
constexpr const char* kCloseViewer =
    "setTimeout(() => [...document.querySelectorAll('[data-testid=fill-viewer] button')].find(b => b.textContent === 'Close').click());"
    " return true;";
constexpr const char* kViewerClosed = "return !document.querySelector('[data-testid=fill-viewer]');";

// The rendered page: a drawn canvas (some pixels not white) and the page's text layer.
std::string page_drawn(const std::string& text) {
  return "const c = document.querySelector('[data-testid=fill-viewer] canvas'); if (!c || c.width < 700) return false;"
         " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height / 4).data;"
         " let ink = 0; for (let i = 0; i < d.length; i += 4) if (d[i] < 128) ink++;"
         " const layer = document.querySelector('[data-testid=fill-viewer] .textLayer');"
         " return ink > 50 && !!layer && layer.textContent.includes(" +
         Json(text).dump() + ");";
}

// Kept for a look when VELMOR_E2E_SCREENSHOTS names a folder.
void keep_screenshot(WebDriverSession& app, const std::string& name) {
  if (const char* folder = std::getenv("VELMOR_E2E_SCREENSHOTS")) (void)app.save_screenshot((std::filesystem::path(folder) / name).string());
}

// Answers the open GTK save dialog with `path`, as a user typing it would.
bool answer_save_dialog(const std::filesystem::path& path) {
  std::string command = "timeout 20 sh -c 'until w=$(xdotool search --onlyvisible --name \"^Save$\" | head -n1) && [ -n \"$w\" ];"
                        " do sleep 0.2; done; xdotool windowactivate --sync $w; sleep 0.5;"
                        " xdotool key --clearmodifiers ctrl+a; xdotool type --delay 2 \"" +
                        path.string() + "\"; xdotool key Return'";
  return std::system(command.c_str()) == 0;
}

TEST(FillViewerE2e, ViewerDrawsPagesInItsWorkerSavesAndFallsBack) {
  const std::string pdf = two_page_pdf();
  const std::string user = kUserId;
  auto fill_row = [&](const std::string& id, const std::string& counterparty) {
    return Json{{"id", id},
                {"template_document_id", kTemplateId},
                {"meeting_id", kMeetingId},
                {"counterparty_name", counterparty},
                {"counterparty_email", nullptr},
                {"fields", Json::parse(R"([{"label": "Tenant", "value": "Bo Lind", "audience": "recipient"},
                                          {"label": "Start date", "value": null, "audience": "recipient"}])")},
                {"state", "filled"},
                {"filled_storage_path", user + "/" + id + ".pdf"},
                {"filled_at", "2026-12-14T10:00:00Z"},
                {"last_error", nullptr},
                {"created_at", "2026-12-14T10:00:00Z"}};
  };
  Json seed = {
      {"anyTable", true},
      {"unownedTables", "signed-in"},
      {"ownerColumns", {{"profiles", "id"}, {"meetings", "owner_id"}, {"documents", "owner_id"}}},
      {"buckets", {{"documents", Json::object()}}},
      {"users", Json::array({{{"id", user}, {"email", "ada@example.com"}, {"password", "correct horse battery"}}})},
      {"tables",
       {{"profiles", Json::array({{{"id", user}, {"email", "ada@example.com"}, {"full_name", "Ada Lovelace"},
                                   {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}})},
        {"meetings", Json::array({{{"id", kMeetingId}, {"owner_id", user}, {"title", "Lease review"}, {"status", "completed"},
                                   {"kind", "meeting"}, {"created_at", "2026-12-14T09:00:00Z"}, {"participants", Json::array()}}})},
        {"documents", Json::array({{{"id", kTemplateId}, {"owner_id", user}, {"meeting_id", kMeetingId}, {"name", "Lease"},
                                    {"format", "pdf"}, {"storage_path", user + "/" + kTemplateId + ".pdf"}, {"size_bytes", 2048},
                                    {"state", "analyzed"}, {"usage", "fill"}, {"summary_text", "A lease."},
                                    {"fields", Json::array()}, {"questions", Json::array()}, {"created_at", "2026-12-13T09:00:00Z"}}})},
        {"document_fills", Json::array({fill_row("f-good", "Bo Lind"), fill_row("f-missing", "Cy Moss")})}}}};
  auto started = testing::AppOnStandIn::start(testing::with_account_gates_passed(seed));
  ASSERT_TRUE(started) << started.error();
  auto& app = started.value()->session;
  auto& backend = *started.value()->backend;
  auto& dir = started.value()->dir;
  // Only the first fill's rendered file is stored (the PDF is plain text); the second one's
  // link leads nowhere.
  auto stored = backend.control("POST", "/storage/documents",
                                {{"path", user + "/f-good.pdf"}, {"text", pdf}, {"contentType", "application/pdf"}});
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_TRUE(testing::BackendStandIn::sign_in(*app, "ada@example.com", "correct horse battery"))
      << app->run("return location.href;").value();

  const std::string open_template = std::string("history.pushState({}, '', '/documents/") + kTemplateId +
                                    "'); dispatchEvent(new PopStateEvent('popstate')); return true;";
  ASSERT_TRUE(app->run(open_template).ok());
  ASSERT_TRUE(app->wait_until("return " + shows("Filled instances") + " && !!document.querySelector('[data-fill-id=\"f-missing\"]');"))
      << app->run("return document.body.innerText;").value();

  // Page 1 drawn by pdf.js in its module worker (never the main-thread stand-in for it).
  ASSERT_TRUE(app->run("window.startedWorkers = []; const Real = Worker; window.Worker = class extends Real {"
                       " constructor(url, options) { super(url, options); window.startedWorkers.push([String(url), options?.type]); } };"
                       " return true;")
                  .ok());
  ASSERT_TRUE(app->wait_until(click_row_button("f-good", "View")));
  EXPECT_TRUE(app->wait_until(page_drawn("page one"), std::chrono::seconds(40)))
      << app->run(std::string(kPreview)).value() << " " << app->run("return document.body.innerText;").value();
  EXPECT_TRUE(app->wait_until(page_shows("Page 1 of 2")));
  EXPECT_EQ(app->run("return typeof globalThis.pdfjsWorker;").value(), "undefined");
  EXPECT_EQ(app->run("return window.startedWorkers.length === 1 && /^velmor-app:.*pdf\\.worker.*\\.mjs$/.test(window.startedWorkers[0][0])"
                     " && window.startedWorkers[0][1] === 'module';").value(),
            true)
      << app->run("return window.startedWorkers;").value();
  keep_screenshot(*app, "fill-viewer-page1.png");

  ASSERT_TRUE(app->run("const next = [...document.querySelectorAll('button')].find(b => b.getAttribute('aria-label') === 'Next page');"
                       " setTimeout(() => next.click()); return true;")
                  .ok());
  EXPECT_TRUE(app->wait_until("if (!" + shows("Page 2 of 2") + ") return false; " + page_drawn("page two")))
      << app->run("return document.body.innerText;").value();
  keep_screenshot(*app, "fill-viewer-page2.png");
  ASSERT_TRUE(app->run(kCloseViewer).ok());
  ASSERT_TRUE(app->wait_until(kViewerClosed));
  // A stored file that cannot be fetched: the viewer lists what was filled instead.
  ASSERT_TRUE(app->wait_until(click_row_button("f-missing", "View")));
  EXPECT_TRUE(app->wait_until(kRenderFallback));
  EXPECT_TRUE(app->wait_until("return " + shows("Couldn't render the PDF here") + " && " + shows("Bo Lind") + ";"));
  ASSERT_TRUE(app->run(kCloseViewer).ok());
  ASSERT_TRUE(app->wait_until(kViewerClosed));

  // "Download" goes through the save dialog; the file lands where the user said, whole.
  auto saved = dir.path() / "saved lease.pdf";
  ASSERT_TRUE(app->wait_until(click_row_button("f-good", "Download")));
  ASSERT_TRUE(answer_save_dialog(saved));
  EXPECT_TRUE(app->wait_until("return " + shows("Downloaded") + " && " + shows(saved.string()) + ";"));
  std::ifstream saved_file(saved, std::ios::binary);
  std::stringstream saved_bytes;
  saved_bytes << saved_file.rdbuf();
  EXPECT_EQ(saved_bytes.str(), pdf);

  // A worker that cannot start: the viewer shows the field list, never a blank dialog.
  ASSERT_TRUE(app->run("location.reload(); return true;").ok());
  ASSERT_TRUE(app->wait_until("return document.readyState === 'complete' && " + shows("Filled instances") + ";"));
  ASSERT_TRUE(app->run("const Real = Worker; window.Worker = class extends Real {"
                       " constructor(url, options) { super('/assets/no-such-worker.mjs', options); } }; return true;")
                  .ok());
  ASSERT_TRUE(app->wait_until(click_row_button("f-good", "View")));
  EXPECT_TRUE(app->wait_until(kRenderFallback)) << app->run(std::string(kPreview)).value();
}

}  // namespace
}  // namespace velmor
