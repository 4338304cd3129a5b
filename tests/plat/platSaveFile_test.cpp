#include "platFileOps.h"
#include "platSaveFile.h"
#include "smallDisk.h"
#include "testEnv.h"
#include "testWait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& dir)
{
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Save(const std::string& path, const std::string& text)
{
  return plat::SaveFileBytes(path, text.data(), text.size());
}

std::string Text(const std::string& path)
{
  auto b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

}  // namespace

TEST(FileSaver, ReplacesFilesAndTheFilesLinksLeadTo)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("a.txt"), "old"));
  fs::create_directory(dir.file("sub"));
  ASSERT_TRUE(testenv::WriteText(dir.file("sub/real.txt"), "old"));
  fs::create_symlink("sub/real.txt", dir.file("link.txt"));      // relative
  fs::create_symlink(dir.file("link.txt"), dir.file("chain.txt"));  // a link to a link
  fs::create_symlink("sub/later.txt", dir.file("dangling.txt"));

  EXPECT_TRUE(Save(dir.file("a.txt"), "new a"));
  EXPECT_TRUE(Save(dir.file("fresh.txt"), "fresh"));
  EXPECT_TRUE(Save(dir.file("chain.txt"), "through two links"));
  EXPECT_TRUE(Save(dir.file("dangling.txt"), "made where it leads"));
  EXPECT_EQ(Text(dir.file("a.txt")), "new a");
  EXPECT_EQ(Text(dir.file("fresh.txt")), "fresh");
  EXPECT_EQ(Text(dir.file("sub/real.txt")), "through two links");
  EXPECT_EQ(Text(dir.file("sub/later.txt")), "made where it leads");
  for (const char* link : {"link.txt", "chain.txt", "dangling.txt"})
    EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
  EXPECT_EQ(Names(dir.file("sub")), (std::vector<std::string>{"later.txt", "real.txt"}));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.txt", "chain.txt", "dangling.txt", "fresh.txt",
                                                         "link.txt", "sub"}));

  // A folder is never replaced; a link loop is refused.
  EXPECT_FALSE(Save(dir.file("sub"), "x"));
  EXPECT_EQ(plat::LastError(), uint32_t(EISDIR));
  fs::create_symlink("loop2", dir.file("loop1"));
  fs::create_symlink("loop1", dir.file("loop2"));
  EXPECT_FALSE(Save(dir.file("loop1"), "x"));
  EXPECT_TRUE(fs::is_symlink(dir.file("loop1")));
}

TEST(FileSaver, FailedSaveLeavesTheTargetAndNoTemporaryFile)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("a.txt"), "old"));
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kRename);
  {
    plat::ScopedFiles scope(failing);
    EXPECT_FALSE(Save(dir.file("a.txt"), "new"));
  }
  // A writer that gives up before committing.
  {
    plat::FileSaver saver;
    ASSERT_TRUE(saver.Begin(dir.file("a.txt")));
    ASSERT_EQ(::write(saver.Fd(), "half", 4), 4);
  }
  EXPECT_EQ(Text(dir.file("a.txt")), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.txt"});
  EXPECT_FALSE(Save(dir.file("no/such/folder.txt"), "x"));
}

TEST(FileSaver, DevicesAndFifosAreWrittenIntoNotReplaced)
{
  testenv::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[4096];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    if (fd >= 0) ::close(fd);
    done = true;
  });
  std::string payload(200000, 'x');  // more than a pipe holds at once
  bool saved = Save(fifo, payload);
  // Should the save not have opened the pipe, let the reader go.
  while (!done) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    std::this_thread::yield();
  }
  reader.join();
  EXPECT_TRUE(saved);
  EXPECT_EQ(got.size(), payload.size());
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pipe"});

  // A node of the null device of our own (never the system's /dev/null,
  // which a broken saver would replace for every program on the machine).
  const std::string null = dir.file("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && ::access(null.c_str(), W_OK) == 0) {
    EXPECT_TRUE(Save(null, "gone"));
    EXPECT_TRUE(fs::is_character_file(null));
  }
}

TEST(FileSaver, KeepsTheModeAndClearsWhatKilledRunsLeft)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("a.txt"), "old"));
  ASSERT_EQ(::chmod(dir.file("a.txt").c_str(), 0640), 0);
  const mode_t oldMask = ::umask(027);
  EXPECT_TRUE(Save(dir.file("a.txt"), "new"));
  EXPECT_TRUE(Save(dir.file("b.txt"), "new"));
  ::umask(oldMask);
  auto mode = [&](const char* name) {
    struct stat st;
    return ::stat(dir.file(name).c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode("a.txt"), 0640);
  EXPECT_EQ(mode("b.txt"), 0640);  // 0666 under the umask 027

  // Temporary files of the target from an earlier run go; this run's, other
  // targets' and names outside our form stay.
  fs::create_directory(dir.file("again"));
  auto at = [&](const std::string& n) { return dir.file("again/") + n; };
  const std::string ours = plat::SaveTempPrefix("a.txt");
  EXPECT_EQ(ours, ".a.txt.mirelta-tmp-");
  const std::string stale[] = {ours + "Ab3xYz", ours + "000000"};
  const std::string kept[] = {ours + "fresh1", plat::SaveTempPrefix("b.txt") + "Ab3xYz", ours + "Ab3xYz7",
                              ours + "Ab-xYz", "a.txt.mirelta-tmp-Ab3xYz", ".a.txt.Ab3xYz"};
  for (const std::string& n : stale) ASSERT_TRUE(testenv::WriteText(at(n), "partial"));
  for (const std::string& n : kept) ASSERT_TRUE(testenv::WriteText(at(n), "other"));
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
  for (const std::string& n : stale) ASSERT_EQ(::utimensat(AT_FDCWD, at(n).c_str(), old, 0), 0);
  for (const std::string& n : kept)
    EXPECT_TRUE(n == ours + "fresh1" || ::utimensat(AT_FDCWD, at(n).c_str(), old, 0) == 0) << n;
  fs::create_directory(at(ours + "Dir123"));
  // A writer's private folder left by a killed run goes with the file of its
  // target's name in it, whichever target of the folder is written; one
  // holding anything else stays.
  const std::string writerLeft[] = {ours + "Old123/a.txt", plat::SaveTempPrefix("b.jpg") + "Kil123/b.jpg",
                                    plat::SaveTempPrefix("c%d.jpg") + "Pct123/new.jpg"};
  for (const std::string& f : writerLeft) {
    fs::create_directory(fs::path(at(f)).parent_path());
    ASSERT_TRUE(testenv::WriteText(at(f), "partial"));
  }
  fs::create_directory(at(ours + "Oth123"));
  ASSERT_TRUE(testenv::WriteText(at(ours + "Oth123/notes"), "mine"));
  for (const std::string& f : writerLeft)
    ASSERT_EQ(::utimensat(AT_FDCWD, fs::path(at(f)).parent_path().c_str(), old, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, at(ours + "Oth123").c_str(), old, 0), 0);
  EXPECT_TRUE(Save(at("a.txt"), "again"));
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(at(n))) << n;
  for (const std::string& n : kept) EXPECT_TRUE(fs::exists(at(n))) << n;
  EXPECT_TRUE(fs::is_directory(at(ours + "Dir123")));
  for (const std::string& f : writerLeft) EXPECT_FALSE(fs::exists(fs::path(at(f)).parent_path())) << f;
  EXPECT_TRUE(fs::exists(at(ours + "Oth123/notes")));
  // The other target's leftover goes when that target is written.
  EXPECT_TRUE(Save(at("b.txt"), "b"));
  EXPECT_FALSE(fs::exists(at(plat::SaveTempPrefix("b.txt") + "Ab3xYz")));
}

TEST(FileSaver, PrivateSavesAreTheUsersAloneAndOthersKeepTheUmask)
{
  // The program's own files (the map page) are 0600 whatever they replace
  // and whatever the umask; what is written for the user keeps the umask's
  // mode. Under 022 alone "keeps the umask" and a fixed 0644 look alike.
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    testenv::TempDir dir;
    ASSERT_TRUE(testenv::WriteText(dir.file("page.htm"), "old"));
    ASSERT_EQ(::chmod(dir.file("page.htm").c_str(), 0644), 0);
    const mode_t oldMask = ::umask(mask);
    for (const char* name : {"page.htm", "new.htm"}) {
      plat::FileSaver saver;
      ASSERT_TRUE(saver.BeginPrivate(dir.file(name)));
      struct stat st;
      ASSERT_EQ(::fstat(saver.Fd(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << name;  // while it is written too
      ASSERT_EQ(::write(saver.Fd(), "secret", 6), 6);
      EXPECT_TRUE(saver.Commit());
    }
    EXPECT_TRUE(Save(dir.file("export.gpx"), "gpx"));
    ::umask(oldMask);
    auto mode = [&](const char* name) {
      struct stat st;
      return ::stat(dir.file(name).c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode("page.htm"), 0600);
    EXPECT_EQ(mode("new.htm"), 0600);
    EXPECT_EQ(mode("export.gpx"), int(0666 & ~mask));
    EXPECT_EQ(Text(dir.file("page.htm")), "secret");
  }
}

TEST(FileSaver, UsersHiddenFilesBesideTheTargetStay)
{
  // Backups and notes of the user's or other programs, named like a
  // temporary file or a writer's folder of a target in the folder, and older
  // than this process: no save of either kind touches them.
  testenv::TempDir dir;
  const char* users[] = {".notes.txt.backup/notes.txt", ".a.jpg.backup", ".config.backup/config",
                         ".x.tmp123",  ".IMG_1.jpg.before/IMG_1.jpg", ".a.jpg.Ab3xYz",
                         ".out.obm.backup", ".a.jpg.000000/a.jpg"};
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
  for (const char* n : users) {
    const fs::path p = dir.file(n);
    if (p.parent_path() != fs::path(dir.path())) fs::create_directory(p.parent_path());
    ASSERT_TRUE(testenv::WriteText(p.string(), "mine"));
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, p.parent_path().c_str(), old, 0), 0);
  }
  for (const char* target : {"a.jpg", "notes.txt", "config", "x", "IMG_1.jpg", "out.obm"}) {
    EXPECT_TRUE(Save(dir.file(target), "saved")) << target;
    plat::FileSaver writer;
    ASSERT_TRUE(writer.BeginForWriter(dir.file(target))) << target;
    ASSERT_TRUE(testenv::WriteText(writer.Path(), "written"));
    EXPECT_TRUE(writer.Commit()) << target;
  }
  for (const char* n : users) EXPECT_EQ(Text(dir.file(n)), "mine") << n;
}

TEST(FileSaver, WriterMakesTheFileInAPrivateFolderBesideTheTarget)
{
  testenv::TempDir dir;
  const std::string target = dir.file("photo.jpg");
  ASSERT_TRUE(testenv::WriteText(target, "old"));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  auto leavesOnly = [&](const std::vector<std::string>& names) { EXPECT_EQ(Names(dir.path()), names); };

  // The writer makes the file (mode of its own); it takes the target's place
  // and mode, and the private folder goes.
  {
    plat::FileSaver saver;
    ASSERT_TRUE(saver.BeginForWriter(target));
    EXPECT_EQ(saver.Fd(), -1);
    EXPECT_FALSE(fs::exists(saver.Path()));
    EXPECT_EQ(fs::path(saver.Path()).filename(), "photo.jpg");
    const std::string folder = fs::path(saver.Path()).parent_path().string();
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(dir.path()));
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(testenv::WriteText(saver.Path(), "new"));
    ASSERT_EQ(::chmod(saver.Path().c_str(), 0600), 0);
    ASSERT_TRUE(saver.Commit());
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  EXPECT_EQ(Text(target), "new");
  leavesOnly({"photo.jpg"});

  // Nothing made, a link in place of the file, a writer that gives up: the
  // target stays and nothing is left.
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    plat::FileSaver saver;
    ASSERT_TRUE(saver.BeginForWriter(target));
    if (c == 1) fs::create_symlink(dir.file("elsewhere"), saver.Path());
    if (c == 2) {
      ASSERT_TRUE(testenv::WriteText(saver.Path(), "half"));
    } else {
      EXPECT_FALSE(saver.Commit());
    }
  }
  EXPECT_EQ(Text(target), "new");
  leavesOnly({"photo.jpg"});

  // Inside a batch (nested too) the saves land as they do without one.
  {
    plat::FolderSyncBatch outer;
    {
      plat::FolderSyncBatch inner;
      EXPECT_TRUE(Save(dir.file("a.txt"), "a"));
    }
    EXPECT_TRUE(Save(target, "batched"));
  }
  EXPECT_EQ(Text(dir.file("a.txt")), "a");
  EXPECT_EQ(Text(target), "batched");
  leavesOnly({"a.txt", "photo.jpg"});

  // A device or a FIFO takes no rename, so no writer's file either.
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  plat::FileSaver saver;
  EXPECT_FALSE(saver.BeginForWriter(dir.file("pipe")));
  EXPECT_EQ(plat::LastError(), uint32_t(EINVAL));
}

TEST(FileSaver, LargeReplacedFilesAreAllClosed)
{
  // A replaced large file is closed after the rename by a worker (more at
  // once than it queues, too): every descriptor goes, every save lands.
  testenv::TempDir dir;
  auto openFds = [] {
    size_t n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, n++;
    return n;
  };
  const std::string big(size_t(1) << 20, 'x');
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(Save(dir.file(std::to_string(i)), big + "old"));
  const size_t before = openFds();
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(Save(dir.file(std::to_string(i)), big + "new"));
  EXPECT_TRUE(testenv::WaitUntil([&] { return openFds() <= before; })) << openFds() << " > " << before;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Text(dir.file(std::to_string(i))).substr(big.size()), "new");
  EXPECT_EQ(Names(dir.path()).size(), 40u);
}

namespace {

// The target a temporary file (or a writer's file in its private folder)
// is made for.
std::string TargetOf(const std::string& temp)
{
  const size_t marker = temp.rfind(".mirelta-tmp-");
  const size_t slash = temp.rfind('/', marker);
  return temp.substr(slash + 2, marker - slash - 2);
}

// The file operations, with the batch syncs and the renames logged in order.
struct SeamLog : plat::FailingFileOps {
  std::vector<std::string> events;
  bool SyncFiles(const std::vector<plat::WrittenFile>& files) override
  {
    std::string e = "sync";
    for (const plat::WrittenFile& f : files) e += " " + TargetOf(f.path);
    events.push_back(e);
    return plat::FailingFileOps::SyncFiles(files);
  }
  bool Rename(const std::string& from, const std::string& to) override
  {
    events.push_back("rename " + fs::path(to).filename().string());
    return plat::FailingFileOps::Rename(from, to);
  }
};

// A save of text over path as a writer inside a batch makes it, through the
// writer's private folder when forWriter.
bool WriteText(const std::string& path, const std::string& text, bool forWriter)
{
  plat::FileSaver saver;
  if (!(forWriter ? saver.BeginForWriter(path) : saver.Begin(path))) return false;
  if (!testenv::WriteText(saver.Path(), text)) return false;
  return saver.Commit();
}

}  // namespace

TEST(SaveBatch, HoldsTheCopiesUntilOneSyncThenRenamesEach)
{
  testenv::TempDir dir;
  for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(testenv::WriteText(dir.file(n), "old"));
  SeamLog log;
  plat::ScopedFiles scope(log);
  std::vector<std::string> done;
  auto report = [&](const char* name) { return [&done, name](bool ok) { done.push_back(name + std::string(ok ? "+" : "-")); }; };
  {
    plat::SaveBatch batch;
    EXPECT_TRUE(batch.Add(dir.file("a"), [&] { return WriteText(dir.file("a"), "new a", false); }, report("a")));
    EXPECT_TRUE(batch.Add(dir.file("b"), [&] { return WriteText(dir.file("b"), "new b", true); }, report("b")));
    // Without a sync of its own a save lands at once; so does one made
    // outside an Add.
    EXPECT_TRUE(batch.Add(dir.file("t"), [&] { return plat::SaveFileBytes(dir.file("t"), "t", 1, false); }, report("t")));
    EXPECT_TRUE(Save(dir.file("d"), "d"));
    // A write that fails reports at once, through its caller.
    EXPECT_FALSE(batch.Add(dir.file("c"), [] { return false; }, report("c")));
    EXPECT_EQ(Text(dir.file("a")), "old");
    EXPECT_EQ(Text(dir.file("b")), "old");
    EXPECT_EQ(Text(dir.file("t")), "t");
    EXPECT_EQ(Text(dir.file("d")), "d");
    EXPECT_EQ(done, std::vector<std::string>{"t+"});
    EXPECT_EQ(log.events, (std::vector<std::string>{"rename t", "rename d"}));
    // A write over a held target reads it as saved: the batch is finished
    // first.
    EXPECT_TRUE(batch.Add(dir.file("a"), [&] { return WriteText(dir.file("a"), Text(dir.file("a")) + " again", false); },
                          report("a")));
    EXPECT_EQ(log.events, (std::vector<std::string>{"rename t", "rename d", "sync a b", "rename a", "rename b"}));
  }
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"rename t", "rename d", "sync a b", "rename a", "rename b", "sync a", "rename a"}));
  EXPECT_EQ(done, (std::vector<std::string>{"t+", "a+", "b+", "a+"}));
  EXPECT_EQ(Text(dir.file("a")), "new a again");
  EXPECT_EQ(Text(dir.file("b")), "new b");
  EXPECT_EQ(Text(dir.file("c")), "old");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a", "b", "c", "d", "t"}));

  // A long run is synced in parts, so its copies never hold more than a
  // part's room and descriptors.
  log.events.clear();
  {
    plat::SaveBatch batch;
    for (int i = 0; i < 150; ++i) {
      const std::string f = dir.file("n" + std::to_string(i));
      ASSERT_TRUE(batch.Add(f, [&] { return Save(f, "n"); }, nullptr));
    }
  }
  EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(), [](const std::string& e) { return e.rfind("sync", 0) == 0; }), 2);
  EXPECT_EQ(Names(dir.path()).size(), 155u);
}

TEST(SaveBatch, AFailedSyncRenamesNothingAndAFailedRenameDropsOneCopy)
{
  struct Case {
    const char* name;
    plat::FailingFileOps::Op op;
    const char* part;
    std::string expected;  // the files that took their new text
  } cases[] = {
      {"sync", plat::FailingFileOps::kSyncFiles, "", ""},
      {"sync of one file", plat::FailingFileOps::kSyncFiles, "/.b.txt.mirelta-tmp-", ""},
      {"rename of one file", plat::FailingFileOps::kRename, "/b.txt", "ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::TempDir dir;
    SeamLog log;
    log.FailOn(c.op, c.part);
    std::string done;
    {
      plat::ScopedFiles scope(log);
      plat::SaveBatch batch;
      for (const char* n : {"a", "b", "c"}) {
        const std::string f = dir.file(n + std::string(".txt"));
        ASSERT_TRUE(testenv::WriteText(f, "old"));
        const bool writer = n[0] == 'b';
        ASSERT_TRUE(batch.Add(f, [&] { return WriteText(f, "new", writer); }, [&, n](bool ok) {
          done += std::string(n) + (ok ? "+" : "-");
          if (!ok) {
            EXPECT_EQ(plat::LastError(), uint32_t(EIO));
          }
        }));
      }
    }
    std::string written;
    for (const char* n : {"a", "b", "c"}) {
      const std::string text = Text(dir.file(n + std::string(".txt")));
      if (text == "new") written += n;
      else EXPECT_EQ(text, "old") << n;
    }
    EXPECT_EQ(written, c.expected);
    EXPECT_EQ(done, c.expected.empty() ? "a-b-c-" : "a+b-c+");
    if (c.op == plat::FailingFileOps::kSyncFiles) {
      EXPECT_EQ(log.events, std::vector<std::string>{"sync a.txt b.txt c.txt"});
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  }
}

// On a nearly full disk the held copies take the room their targets give
// back only when renamed: a batch saves what saving one file at a time
// saves, and a file that cannot be saved even then fails alone, its old
// bytes kept and nothing of it left beside it.
TEST(SaveBatch, ANearlyFullDiskSavesWhatOneAtATimeWould)
{
  testenv::TempDir dir;
  const std::string disk = dir.file("disk");
  fs::create_directories(disk);
  MIRELTA_NEED_SMALL_DISK(small, disk, 4u << 20);
  constexpr int kFiles = 40;
  const std::string old(40 * 1024, 'o'), fresh(40 * 1024 + 100, 'n');
  for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(Save(disk + "/f" + std::to_string(i), old));
  // Room for a few copies only, then none for the file that grows.
  ASSERT_TRUE(small.LeaveFree(200 * 1024));
  std::vector<bool> done(kFiles + 1, false);
  std::vector<int> failed;
  {
    plat::SaveBatch batch;
    for (int i = 0; i <= kFiles; ++i) {
      const std::string f = disk + "/f" + std::to_string(i == kFiles ? 7 : i);
      // The last write makes f7 far larger than the room left.
      const std::string text = i == kFiles ? std::string(400 * 1024, 'g') : fresh;
      if (!batch.Add(f, [&] { return Save(f, text); }, [&done, i](bool ok) { done[size_t(i)] = ok; })) {
        failed.push_back(i);
        EXPECT_EQ(plat::LastError(), uint32_t(ENOSPC)) << i;
      }
    }
  }
  EXPECT_EQ(failed, std::vector<int>{kFiles});
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_TRUE(done[size_t(i)]) << i;
    EXPECT_TRUE(Text(disk + "/f" + std::to_string(i)) == fresh) << i;
  }
  std::vector<std::string> expected = {".filler"};
  for (int i = 0; i < kFiles; ++i) expected.push_back("f" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(disk), expected);
}
