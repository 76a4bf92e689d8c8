// The file-system commands on real files, called the way the bridge calls them: what
// they read is bounded and regular, what they reach is what was checked, and a file they
// rewrite is never left half written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <set>

#include "shell/plugins.hpp"
#include "support/temp_dir.hpp"

namespace velmor {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A picked folder, "picked", with the fs plugin over it.
class FsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    picked = fs::canonical(dir.path()) / "picked";
    fs::create_directories(picked);
    scope->allow_directory(picked);
  }

  Result<Json> call(const std::string& command, Json args) {
    std::optional<Result<Json>> answer;
    shell::PluginCall invocation{command, std::move(args), "main", shell::AppHandle(nullptr),
                                 [&](Result<Json> result) { answer.emplace(std::move(result)); }};
    EXPECT_TRUE(plugin->handle(invocation)) << "no command " << command;
    if (!answer) return Err{"no answer"};
    return std::move(*answer);
  }
  Result<Json> on(const std::string& command, const fs::path& path, Json extra = Json::object()) {
    extra["path"] = path.string();
    return call(command, std::move(extra));
  }
  static std::string error_of(const Result<Json>& result) { return result.ok() ? "(no error)" : result.error(); }

  testing::TempDir dir;
  fs::path picked;
  std::shared_ptr<shell::FsScope> scope = std::make_shared<shell::FsScope>();
  std::shared_ptr<shell::Plugin> plugin = shell::fs_plugin(scope);
};

// 25 MiB attachments and documents read; anything larger than the limit, and anything
// that is not a regular file (a FIFO would block the main loop), is refused before a
// byte is read.
TEST_F(FsCommands, ReadsOnlyRegularFilesWithinTheLimit) {
  auto sized = [&](const char* name, std::uint64_t size) {
    fs::path path = picked / name;
    std::ofstream(path).close();
    fs::resize_file(path, size);
    return path;
  };
  constexpr std::uint64_t kAttachment = 25 * 1024 * 1024;
  fs::path attachment = sized("attachment.zip", kAttachment);
  auto read = on("read_file", attachment);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().get<std::string>().size(), (kAttachment + 2) / 3 * 4);  // base64
  EXPECT_EQ(on("read_text_file", attachment).value().get<std::string>().size(), kAttachment);
  fs::path at_limit = sized("at-limit.bin", shell::kMaxReadFileBytes);
  EXPECT_TRUE(on("read_file", at_limit).ok());

  fs::path over = sized("over.bin", shell::kMaxReadFileBytes + 1);
  const std::string too_large = "File is too large to read (33554433 bytes; the limit is 33554432 bytes)";
  EXPECT_EQ(shell::kMaxReadFileBytes, 33554432u);
  ASSERT_EQ(mkfifo((picked / "pipe").c_str(), 0600), 0);
  fs::create_directories(picked / "folder");
  for (const char* command : {"read_file", "read_text_file"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(error_of(on(command, over)), too_large);
    EXPECT_EQ(error_of(on(command, picked / "pipe")), "cannot read " + (picked / "pipe").string() + ": not a regular file");
    EXPECT_EQ(error_of(on(command, picked / "folder")),
              "cannot read " + (picked / "folder").string() + ": not a regular file");
  }
}

// The interface asks for a size before it reads: the entry the path names, a link
// described as a link, and only inside what was picked.
TEST_F(FsCommands, StatDescribesTheNamedEntry) {
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret";
  std::ofstream(picked / "notes.txt") << "twelve bytes";
  const timespec times[2] = {{1700000000, 0}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (picked / "notes.txt").c_str(), times, 0), 0);
  fs::create_directories(picked / "folder");
  fs::create_symlink(picked / "notes.txt", picked / "link-in");
  fs::create_symlink(outside / "secret.txt", picked / "link-out");

  auto described = on("stat", picked / "notes.txt");
  ASSERT_TRUE(described.ok()) << described.error();
  EXPECT_EQ(described.value(),
            Json::parse(R"({"isDirectory":false,"isFile":true,"isSymlink":false,"size":12,"mtime":1700000000123})"));
  auto folder = on("stat", picked / "folder").value();
  EXPECT_EQ(folder["isDirectory"], true);
  EXPECT_EQ(folder["isFile"], false);
  EXPECT_TRUE(folder["mtime"].is_number());
  auto link = on("stat", picked / "link-in").value();
  EXPECT_EQ(link["isSymlink"], true);
  EXPECT_EQ(link["isFile"], false);
  EXPECT_EQ(on("stat", picked).value()["isDirectory"], true);

  EXPECT_EQ(error_of(on("stat", picked / "link-out")), "forbidden path: " + (picked / "link-out").string());
  EXPECT_EQ(error_of(on("stat", outside / "secret.txt")), "forbidden path: " + (outside / "secret.txt").string());
  EXPECT_EQ(error_of(on("stat", picked / "absent.txt")),
            "cannot read " + (picked / "absent.txt").string() + ": No such file or directory");
  EXPECT_EQ(error_of(call("stat", {{"path", "picked/notes.txt"}})), "path must be absolute: picked/notes.txt");
}

// A folder inside the picked one is swapped for a link to elsewhere after the path was
// checked and before the command opens it: no command follows it.
TEST_F(FsCommands, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "a.txt") << "secret";
  fs::create_directories(picked / "sub");
  std::ofstream(picked / "sub" / "a.txt") << "inside";
  scope->set_checked_hook([&](const shell::ScopedPath&) {
    if (fs::is_symlink(picked / "sub")) return;
    fs::rename(picked / "sub", picked / "sub-before");
    fs::create_symlink(outside, picked / "sub");
  });
  auto restore = [&] {
    fs::remove(picked / "sub");
    fs::rename(picked / "sub-before", picked / "sub");
  };

  struct Case {
    const char* command;
    fs::path path;
    Json extra;
  };
  const Case cases[] = {
      {"read_text_file", picked / "sub" / "a.txt", Json::object()},
      {"read_file", picked / "sub" / "a.txt", Json::object()},
      {"stat", picked / "sub" / "a.txt", Json::object()},
      {"exists", picked / "sub" / "a.txt", Json::object()},
      {"read_dir", picked / "sub", Json::object()},
      {"write_file", picked / "sub" / "a.txt", {{"data", "planted"}}},
      {"write_file", picked / "sub" / "new.txt", {{"data", "planted"}}},
      {"write_file", picked / "sub" / "a.txt", {{"data", "planted"}, {"options", {{"append", true}}}}},
      {"mkdir", picked / "sub" / "made", Json::object()},
      {"mkdir", picked / "sub" / "made" / "deeper", {{"options", {{"recursive", true}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path.string() + " " + c.extra.dump());
    EXPECT_EQ(error_of(on(c.command, c.path, c.extra)), "forbidden path: " + c.path.string());
    restore();
  }
  EXPECT_EQ(names_in(outside), std::set<std::string>{"a.txt"});
  EXPECT_EQ(contents(outside / "a.txt"), "secret");

  // Without the swap, the same paths work.
  scope->set_checked_hook(nullptr);
  EXPECT_EQ(on("read_text_file", picked / "sub" / "a.txt").value(), "inside");
  EXPECT_TRUE(on("mkdir", picked / "sub" / "made" / "deeper", {{"options", {{"recursive", true}}}}).ok());
  EXPECT_TRUE(fs::is_directory(picked / "sub" / "made" / "deeper"));
  EXPECT_TRUE(on("mkdir", picked / "sub" / "made" / "deeper", {{"options", {{"recursive", true}}}}).ok());
  EXPECT_EQ(error_of(on("mkdir", picked / "sub" / "made")),
            "cannot create " + (picked / "sub" / "made").string() + ": File exists");
}

// A write that fails part-way (here: the file-size limit, as a full disk would) leaves
// the file as it was; appending and "create: false" keep their meaning.
TEST_F(FsCommands, WriteFileReplacesTheFileWholeOrNotAtAll) {
  fs::path notes = picked / "notes.txt";
  std::ofstream(notes) << "the user's notes";
  fs::permissions(notes, fs::perms(0640));
  {
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto written = on("write_file", notes, {{"data", std::string(1 << 20, 'x')}});
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(error_of(written), "cannot write " + notes.string() + ": File too large");
  }
  EXPECT_EQ(contents(notes), "the user's notes");
  EXPECT_EQ(names_in(picked), std::set<std::string>{"notes.txt"});

  ASSERT_TRUE(on("write_file", notes, {{"data", "new notes"}}).ok());
  EXPECT_EQ(contents(notes), "new notes");
  EXPECT_EQ(fs::status(notes).permissions() & fs::perms::all, fs::perms(0640));
  ASSERT_TRUE(on("write_file", notes, {{"data", " and more"}, {"options", {{"append", true}}}}).ok());
  EXPECT_EQ(contents(notes), "new notes and more");
  ASSERT_TRUE(on("write_file", notes, {{"data", "kept"}, {"options", {{"create", false}}}}).ok());
  EXPECT_EQ(contents(notes), "kept");

  fs::path absent = picked / "absent.txt";
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "replace");
    EXPECT_EQ(error_of(on("write_file", absent, {{"data", "x"}, {"options", {{"create", false}, {"append", append}}}})),
              "cannot write " + absent.string() + ": it does not exist");
  }
  ASSERT_TRUE(on("write_file", absent, {{"data", Json::array({37, 80, 68, 70})}}).ok());
  EXPECT_EQ(contents(absent), "%PDF");
  EXPECT_EQ(names_in(picked), (std::set<std::string>{"notes.txt", "absent.txt"}));
  EXPECT_EQ(error_of(on("write_file", picked, {{"data", "x"}})), "cannot write " + picked.string() + ": Is a directory");
}

}  // namespace
}  // namespace velmor
