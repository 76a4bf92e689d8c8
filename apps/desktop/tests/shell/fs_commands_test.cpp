// The file-system commands on real files, called the way the bridge calls them: what
// they read is bounded and regular, what they reach is what was checked, and a file they
// rewrite is never left half written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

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

// Makes openat2 answer ENOSYS on the calling thread (and threads it starts), as on a
// kernel older than 5.6; false when the filter could not be installed.
bool hide_openat2_from_this_thread() {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  // Both apply to this thread only: no flag asks the kernel to spread the filter.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) return false;
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC;
  return syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how) < 0 && errno == ENOSYS;
}

// Runs `body` on a thread whose file-system identity is an ordinary user's, so that file
// permissions hold as they do for a user even where the tests run as root (a thread whose
// fsuid is not 0 loses root's file capabilities). `body` gets that user's ids.
void as_ordinary_user(const std::function<void(uid_t, gid_t)>& body) {
  const bool root = geteuid() == 0;
  const uid_t uid = root ? 65534 : geteuid();
  const gid_t gid = root ? 65534 : getegid();
  std::thread user([&] {
    if (root) {
      setfsgid(gid);
      setfsuid(uid);
    }
    body(uid, gid);
  });
  user.join();
}

// A picked folder, "picked", with the fs plugin over it. With `without_openat2`, every
// command runs on a thread that cannot use openat2, so the walk that stands in for it
// is what keeps each path inside what was picked.
class FsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    picked = fs::canonical(dir.path()) / "picked";
    fs::create_directories(picked);
    scope->allow_directory(picked);
  }

  Result<Json> call(const std::string& command, Json args) {
    if (without_openat2) {
      std::optional<Result<Json>> answer;
      std::thread walker([&] {
        if (!hide_openat2_from_this_thread()) return;
        answer.emplace(call_here(command, std::move(args)));
      });
      walker.join();
      if (!answer) return Err{"could not hide openat2 from the command's thread"};
      return std::move(*answer);
    }
    return call_here(command, std::move(args));
  }
  Result<Json> call_here(const std::string& command, Json args) {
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
  void expect_swapped_folders_are_not_followed();

  testing::TempDir dir;
  fs::path picked;
  bool without_openat2 = false;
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
TEST_F(FsCommands, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) { expect_swapped_folders_are_not_followed(); }

// The same where the kernel has no openat2: the component walk holds the same line.
TEST_F(FsCommands, WithoutOpenat2TheComponentWalkHoldsTheSameLine) {
  without_openat2 = true;
  ASSERT_TRUE(call("exists", {{"path", picked.string()}}).ok()) << error_of(call("exists", {{"path", picked.string()}}));
  expect_swapped_folders_are_not_followed();
}

void FsCommands::expect_swapped_folders_are_not_followed() {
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

// A folder inside the picked one flips between itself and a link to elsewhere while the
// page asks for a file's size: each answer describes the file inside, or is refused.
TEST_F(FsCommands, StatNeverDescribesAFileOutsideWhileAFolderFlipsToALink) {
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "a.txt") << "outside!";
  fs::create_directories(picked / "sub");
  std::ofstream(picked / "sub" / "a.txt") << "inside";
  fs::create_symlink(outside, picked / "flip");

  std::atomic<bool> done{false};
  std::thread flipper([&] {
    while (!done) ::renameat2(AT_FDCWD, (picked / "sub").c_str(), AT_FDCWD, (picked / "flip").c_str(), RENAME_EXCHANGE);
  });
  std::size_t inside = 0, outside_described = 0;
  for (int i = 0; i < 1000; ++i) {
    auto described = on("stat", picked / "sub" / "a.txt");
    if (!described.ok()) continue;
    const auto size = described.value()["size"].get<std::uint64_t>();
    if (size == 6) ++inside;
    if (size == 8) ++outside_described;
  }
  done = true;
  flipper.join();
  EXPECT_EQ(outside_described, 0u) << "described the file outside; " << inside << " times the one inside";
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

// A write means what it means to any program writing the file: a file the user may not
// write is refused, and a file written keeps all that refers to it or describes it (its
// other names, its owner and group, its extended attributes, access lists among them);
// a file the user may write is written even in a folder they may not.
TEST_F(FsCommands, WriteFileWritesTheFileItselfWhereANewOneWouldNotBeTheSame) {
  fs::permissions(dir.path(), fs::perms(0755));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(picked.c_str(), 65534, 65534), 0);
    std::ofstream(picked / "theirs.txt") << "another user's";
    ASSERT_EQ(chown((picked / "theirs.txt").c_str(), 65533, 65533), 0);
    fs::permissions(picked / "theirs.txt", fs::perms(0666));
  }
  as_ordinary_user([&](uid_t, gid_t) {
    fs::path read_only = picked / "read-only.txt";
    std::ofstream(read_only) << "kept as it is";
    fs::permissions(read_only, fs::perms(0444));
    EXPECT_EQ(error_of(on("write_file", read_only, {{"data", "overwritten"}})),
              "cannot write " + read_only.string() + ": Permission denied");
    EXPECT_EQ(contents(read_only), "kept as it is");

    fs::path linked = picked / "linked.txt";
    std::ofstream(linked) << "old";
    fs::create_hard_link(linked, picked / "copy.txt");
    ASSERT_TRUE(on("write_file", linked, {{"data", "new"}}).ok());
    EXPECT_EQ(contents(linked), "new");
    EXPECT_EQ(contents(picked / "copy.txt"), "new") << "the other name still shows the old contents";

    fs::path tagged = picked / "tagged.txt";
    std::ofstream(tagged) << "old";
    if (setxattr(tagged.c_str(), "user.velmor-origin", "scan", 4, 0) == 0) {
      ASSERT_TRUE(on("write_file", tagged, {{"data", "new"}}).ok());
      EXPECT_EQ(contents(tagged), "new");
      char value[8] = {};
      EXPECT_EQ(getxattr(tagged.c_str(), "user.velmor-origin", value, sizeof value), 4) << "the attribute was lost";
    }

    fs::path locked = picked / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "notes.txt") << "old";
    fs::permissions(locked, fs::perms(0555));
    EXPECT_TRUE(on("write_file", locked / "notes.txt", {{"data", "new"}}).ok());
    EXPECT_EQ(contents(locked / "notes.txt"), "new");
    EXPECT_EQ(names_in(locked), std::set<std::string>{"notes.txt"});
    fs::permissions(locked, fs::perms(0755));

    if (root) {
      EXPECT_TRUE(on("write_file", picked / "theirs.txt", {{"data", "written"}}).ok());
    }
  });
  if (root) {
    struct stat status {};
    ASSERT_EQ(stat((picked / "theirs.txt").c_str(), &status), 0);
    EXPECT_EQ(contents(picked / "theirs.txt"), "written");
    EXPECT_EQ(status.st_uid, 65533u) << "the file changed hands";
    EXPECT_EQ(status.st_gid, 65533u);
  }
}

// What a write cut short by a crash left beside a file goes with the next write into
// that folder; nothing else there is touched.
TEST_F(FsCommands, LeftoversOfAnInterruptedWriteAreRemovedByTheNextWrite) {
  std::ofstream(picked / ".velmor-write-0badc0de") << "half a file";
  std::ofstream(picked / ".velmor-write-notmine!") << "kept";
  std::ofstream(picked / ".velmor-write-0badc0d") << "kept";
  fs::create_symlink(picked / "notes.txt", picked / ".velmor-write-12345678");
  fs::create_directories(picked / ".velmor-write-abcdef01");
  ASSERT_TRUE(on("write_file", picked / "notes.txt", {{"data", "notes"}}).ok());
  EXPECT_EQ(names_in(picked), (std::set<std::string>{"notes.txt", ".velmor-write-notmine!", ".velmor-write-0badc0d",
                                                     ".velmor-write-12345678", ".velmor-write-abcdef01"}));
}

// Writing to a FIFO in a picked folder is refused at once, whoever holds its other end,
// instead of holding the main loop until a reader comes.
TEST_F(FsCommands, WritingToAFifoIsRefusedWithoutWaiting) {
  fs::path pipe = picked / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string refused = "cannot write " + pipe.string() + ": not a regular file";
  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(error_of(on("write_file", pipe, {{"data", "x"}, {"options", {{"append", true}}}})), refused);
  EXPECT_EQ(error_of(on("write_file", pipe, {{"data", "x"}})), refused);
  ::close(reader);
  EXPECT_EQ(error_of(on("write_file", pipe, {{"data", "x"}, {"options", {{"append", true}}}})), refused);
  EXPECT_EQ(error_of(on("write_file", pipe, {{"data", "x"}})), refused);
}

}  // namespace
}  // namespace velmor
