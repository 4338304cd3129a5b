#include <minizip/zip.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "CFileTar.h"
#include "IconMgr.h"
#include "kyPtrList.h"
#include "platDiskSpace.h"
#include "platFileOps.h"
#include "prjTestUtil.h"
#include "prjZip.h"
#include "qelDB.h"
#include "qelDBConn.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"
#include "smallDisk.h"

namespace fs = std::filesystem;
using namespace prjtest;
using plat::FailingFileOps;

namespace {

using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const Bytes& b, size_t at)
{
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// An archive of the older format built byte by byte, so tests can lie in it.
struct TarBuilder {
  struct Entry {
    std::u16string name;
    std::string data;
    bool folder;
  };
  std::vector<Entry> entries;
  uint32_t claimedCount = 0xFFFFFFFF;  // the real count unless set
  uint32_t extraSize = 0;              // added to the last entry's size field

  Bytes Build() const
  {
    uint32_t n = uint32_t(entries.size());
    Bytes b(520 + 780 * n, 0);
    Put32(b, 512, claimedCount == 0xFFFFFFFF ? n : claimedCount);
    Put32(b, 516, kTarMagic);
    uint32_t offset = uint32_t(b.size());
    for (uint32_t i = 0; i < n; ++i) {
      size_t e = 520 + 780 * size_t(i);
      const Entry& en = entries[i];
      Put32(b, e, offset);
      Put32(b, e + 4, uint32_t(en.data.size()) + (i + 1 == n ? extraSize : 0));
      for (size_t k = 0; k < en.name.size() && k < 256; ++k) {
        b[e + 8 + 2 * k] = uint8_t(en.name[k]);
        b[e + 9 + 2 * k] = uint8_t(en.name[k] >> 8);
      }
      b[e + 776] = en.folder ? 1 : 0;
      offset += uint32_t(en.data.size());
    }
    for (const Entry& en : entries) b.insert(b.end(), en.data.begin(), en.data.end());
    return b;
  }
};

// A ZIP file with the raw entry names given (minizip writes what it is told).
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::string& comment = std::string())
{
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    if (!data.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), unsigned(data.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, comment.empty() ? nullptr : comment.c_str()), ZIP_OK);
}

std::vector<std::string> ZipNames(const std::string& path)
{
  std::vector<std::string> names;
  prjZipReader_C zip;
  if (!zip.Open(W(path).c_str())) return names;
  for (int i = 0; i < zip.GetCount() && zip.GoTo(i); ++i) names.push_back(A(zip.GetName()));
  return names;
}

// The content of one file entry of a ZIP archive, unpacked below scratch.
std::string ZipBytes(const std::string& path, const std::string& entry, const std::string& scratch)
{
  prjZipReader_C zip;
  if (!zip.Open(W(path).c_str())) return "(no archive)";
  for (int i = 0; i < zip.GetCount() && zip.GoTo(i); ++i) {
    if (A(zip.GetName()) != entry) continue;
    fs::remove_all(scratch);
    fs::create_directories(scratch + "/" + fs::path(entry).parent_path().string());
    if (!zip.ExtractCurrent(W(scratch).c_str())) return "(not unpacked)";
    const std::vector<unsigned char> bytes = testenv::ReadBytes(scratch + "/" + entry);
    return std::string(bytes.begin(), bytes.end());
  }
  return "(no entry)";
}

struct Recorder : prjProgressBar_I, prjStatusText_I, prjAskUI_I {
  void SetRange(int lo, int hi) override { range = {lo, hi}; }
  void SetStep(int s) override { step = s; }
  void SetPos(int p) override { positions.push_back(p); }
  void SetText(const kyWChar* t) override { texts.push_back(kyWcsToUtf8(t)); }
  bool AskYesNo(const kyWChar* t) override
  {
    texts.push_back(kyWcsToUtf8(t));
    return answer;
  }
  void ShowInfo(const kyWChar* t) override { texts.push_back(kyWcsToUtf8(t)); }
  void ShowMessage(const kyWChar* t) override { texts.push_back(kyWcsToUtf8(t)); }

  std::pair<int, int> range{-1, -1};
  int step = 0;
  std::vector<int> positions;
  std::vector<std::string> texts;
  bool answer = false;
};

std::string Import(Workspace& w, const std::string& archive, int& code, const char16_t* name = nullptr,
                   bool ask = false, Recorder* rec = nullptr)
{
  return A(w.mgr.ImportProjectArchive(W(archive).c_str(), code, ask, rec, rec, name));
}

// What appeared below the test folder since `before`, outside the project
// folder an import made: where an escaping entry would land.
std::set<std::string> NewOutside(const Workspace& w, const std::set<std::string>& before, const std::string& project)
{
  std::set<std::string> out;
  const std::string inside = "ws/" + project + "/";
  for (const std::string& n : Names(w.dir.path(), true))
    if (!before.count(n) && n.rfind(inside, 0) != 0) out.insert(n);
  return out;
}

void LimitFileSize(rlim_t bytes)
{
  signal(SIGXFSZ, SIG_IGN);
  rlimit r{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &r);
}

}  // namespace

// ---- The older format -------------------------------------------------------------------

TEST(CFileTar, WriterLayout)
{
  testenv::TempDir dir;
  fs::create_directories(dir.file("src/a"));
  testenv::WriteText(dir.file("src/a/b.txt"), "0123456789");
  CFileTar tar;
  tar.SetBaseFolder(W(dir.file("src")).c_str());
  EXPECT_EQ(tar.SetText(std::string(511, 'x').c_str()), 1);
  EXPECT_EQ(tar.SetText(std::string(512, 'y').c_str()), 0);
  EXPECT_EQ(std::string(tar.GetText()), std::string(511, 'x'));
  EXPECT_EQ(tar.AddFolder(u"a", "folder"), 0);
  EXPECT_EQ(tar.AddFile(u"a/b.txt", "file"), 0);
  EXPECT_EQ(tar.AddFile(u"a/missing.txt", ""), 1);
  EXPECT_EQ(tar.AddFolder(std::u16string(256, u'n').c_str(), ""), 1);
  EXPECT_EQ(tar.GetCount(), 2);
  ASSERT_EQ(tar.WriteArchive(W(dir.file("x.obm")).c_str()), 0);

  Bytes b = testenv::ReadBytes(dir.file("x.obm"));
  ASSERT_EQ(b.size(), 2080u + 10);
  EXPECT_EQ(Get32(b, 512), 2u);
  EXPECT_EQ(Bytes(b.begin() + 516, b.begin() + 520), (Bytes{0x12, 0x8C, 0xAD, 0x01}));
  EXPECT_EQ(Get32(b, 520), 2080u);
  EXPECT_EQ(Get32(b, 524), 0u);
  EXPECT_EQ(b[520 + 776], 1);
  EXPECT_EQ(Get32(b, 1300), 2080u);
  EXPECT_EQ(Get32(b, 1304), 10u);
  EXPECT_EQ(b[1300 + 776], 0);
  // The format's separator is the backslash.
  EXPECT_EQ(b[1300 + 8 + 2], '\\');
  EXPECT_EQ(std::string(b.begin() + 2080, b.end()), "0123456789");

  CFileTar full;
  for (int i = 0; i < kTarMaxEntries; ++i) ASSERT_EQ(full.AddFolder(u"f", ""), 0);
  EXPECT_EQ(full.AddFolder(u"f", ""), 1);
}

TEST(CFileTar, ReaderExtractsInsideTheTarget)
{
  testenv::TempDir dir;
  TarBuilder t;
  std::string big(8092 * 2 + 1, 'z');
  big[8092] = 'A';
  big.back() = 'B';
  t.entries = {{u"a", "", true}, {u"a\\big.bin", big, false}, {u"top.txt", "top", false}};
  testenv::WriteBytes(dir.file("t.obm"), t.Build());
  const std::u16string arc = W(dir.file("t.obm"));

  TarEntry_S e;
  ASSERT_EQ(ReadArchiveEntry(arc.c_str(), e, 2), 0);
  EXPECT_EQ(e.size, big.size());
  ASSERT_EQ(ReadArchiveEntry(arc.c_str(), e, 99), 0);  // outside: the last one
  EXPECT_EQ(kyWcsToUtf8(e.name), "top.txt");
  EXPECT_EQ(ReadArchiveEntry(W(dir.file("none")).c_str(), e, 1), 1);

  // With and without a final separator the targets are the same.
  fs::create_directories(dir.file("out1"));
  fs::create_directories(dir.file("out2"));
  EXPECT_EQ(ExtractArchive(arc.c_str(), W(dir.file("out1")).c_str()), 0);
  EXPECT_EQ(ExtractArchive(arc.c_str(), W(dir.file("out2/")).c_str()), 0);
  EXPECT_EQ(Names(dir.file("out1"), true), (std::set<std::string>{"a/", "a/big.bin", "top.txt"}));
  EXPECT_EQ(Names(dir.file("out2"), true), Names(dir.file("out1"), true));
  EXPECT_EQ(Read(dir.file("out1/a/big.bin")), big);
}

TEST(CFileTar, HostileArchivesAreRefused)
{
  Workspace w;
  // Lying counts, escaping names and data past the end of the file.
  TarBuilder t;
  t.entries = {{u"..\\evil.txt", "evil", false},
               {u"\\abs.txt", "abs", false},
               {u"C:drive.txt", "drive", false},
               {u"sub\\..\\..\\up.txt", "up", false},
               {u"good.txt", "good", false},
               {u"cut.txt", "cut", false}};
  t.claimedCount = 0x7FFFFFFF;
  t.extraSize = 1000;  // the last entry's data runs past the end
  testenv::WriteBytes(w.dir.file("Hostile.obm"), t.Build());
  auto before = Names(w.dir.path(), true);
  int code = -1;
  EXPECT_EQ(Import(w, w.dir.file("Hostile.obm"), code), "Hostile");
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(Names(w.Project("Hostile"), true), (std::set<std::string>{"good.txt"}));
  EXPECT_TRUE(NewOutside(w, before, "Hostile").empty());

  // A header that claims entries the file does not hold.
  Bytes b(520, 0);
  Put32(b, 512, 1024);
  Put32(b, 516, kTarMagic);
  testenv::WriteBytes(w.dir.file("Short.obm"), b);
  EXPECT_EQ(Import(w, w.dir.file("Short.obm"), code), "Short");
  EXPECT_TRUE(Names(w.Project("Short")).empty());
}

// ---- ZIP ----------------------------------------------------------------------------------

TEST(prjZip, HostileAndDamagedArchives)
{
  Workspace w;
  WriteZip(w.dir.file("Evil.obm"), {{"../evil.txt", "evil"},
                                    {"/abs.txt", "abs"},
                                    {"..\\evil2.txt", "evil2"},
                                    {"C:\\drive.txt", "drive"},
                                    {"ok/", ""},
                                    {"ok/fine.txt", "fine"},
                                    {"deep\\win.txt", "win"}});
  auto before = Names(w.dir.path(), true);
  int code = -1;
  EXPECT_EQ(Import(w, w.dir.file("Evil.obm"), code), "Evil");
  EXPECT_EQ(Names(w.Project("Evil"), true),
            (std::set<std::string>{"ok/", "ok/fine.txt", "deep/", "deep/win.txt"}));
  EXPECT_EQ(Read(w.Project("Evil") + "/deep/win.txt"), "win");
  EXPECT_TRUE(NewOutside(w, before, "Evil").empty());

  // Cut short: what cannot be read whole leaves nothing behind, not even a
  // temporary file.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7919) % 251);
  WriteZip(w.dir.file("full.zip"), {{"a.txt", "first"}, {"b.bin", big}});
  Bytes whole = testenv::ReadBytes(w.dir.file("full.zip"));
  Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
  testenv::WriteBytes(w.dir.file("Cut.obm"), cut);
  EXPECT_EQ(Import(w, w.dir.file("Cut.obm"), code), "Cut");
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_TRUE(Names(w.Project("Cut")).empty());
  // A damaged entry: its bytes changed in place.
  Bytes damaged = whole;
  damaged[whole.size() / 2] ^= 0xFF;
  testenv::WriteBytes(w.dir.file("Bad.obm"), damaged);
  Import(w, w.dir.file("Bad.obm"), code);
  EXPECT_EQ(Names(w.Project("Bad")), (std::set<std::string>{"a.txt"}));
  EXPECT_TRUE(Names(w.ws + "/Cut", true).empty());
}

TEST(prjArchive, SpecialFilesAreNoArchives)
{
  Workspace w;
  // A FIFO would block the open for ever and /dev/zero never ends.
  ASSERT_EQ(::mkfifo(w.dir.file("Pipe.obm").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", w.dir.file("Zero.obm"));
  fs::create_directory(w.dir.file("Folder.obm"));
  // Each is taken as a file that cannot be read: an empty project folder,
  // which then fails to open.
  for (const char* name : {"Pipe", "Zero", "Folder"}) {
    SCOPED_TRACE(name);
    int code = -1;
    EXPECT_EQ(Import(w, w.dir.file(std::string(name) + ".obm"), code), name);
    EXPECT_TRUE(Names(w.Project(name)).empty());
    EXPECT_EQ(w.mgr.OpenProject(W(name).c_str(), code), nullptr);
    EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
  }
}

// ---- Import ---------------------------------------------------------------------------------

TEST(prjArchive, ImportNamesAndQuestions)
{
  Workspace w;
  WriteZip(w.dir.file("Trip.obm"), {{"a.txt", "a"}});
  int code = -1;
  // A project of the name that can be deleted is replaced.
  fs::create_directories(w.Project("trip/old"));
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code), "Trip");
  EXPECT_EQ(Names(w.Project("Trip")), (std::set<std::string>{"a.txt"}));
  // One in use elsewhere stays; the import goes to Trip2.
  prjFolderLock_C other;
  ASSERT_TRUE(other.Acquire(W(w.Project("Trip")).c_str()));
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code), "Trip2");
  // A given name is the base of the numbered names.
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Name"), "Name");
  fs::create_directories(w.Project("Name3"));
  ASSERT_TRUE(other.Acquire(W(w.Project("Name")).c_str()));
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Name"), "Name2");
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"../x"), "");
  EXPECT_EQ(code, PRJ_ERR_CREATE_DIR);

  // Asking: No keeps the project and unpacks into the next name; Yes
  // replaces it, and says so when it cannot.
  other.Release();
  Recorder rec;
  prjServices().ask = &rec;
  rec.answer = false;
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Name", true, &rec), "Name4");
  EXPECT_EQ(rec.texts.front(), "Do you want to replace project Name?");
  rec.answer = true;
  rec.texts.clear();
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Name", true, &rec), "Name");
  EXPECT_EQ(rec.texts[1], "Delete old project");
  ASSERT_TRUE(other.Acquire(W(w.Project("Name")).c_str()));
  rec.texts.clear();
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Name", true, &rec), "Name5");
  EXPECT_EQ(rec.texts[2], "Can not delete project Name. Files locked by other applications");
  prjServices().ask = nullptr;

  // No free name after 1000 numbered tries: 2 and nothing unpacked.
  for (int n = 2; n <= 1001; ++n) fs::create_directories(w.Project("Full" + std::to_string(n)));
  fs::create_directories(w.Project("Full"));
  ASSERT_TRUE(other.Acquire(W(w.Project("Full")).c_str()));
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Full"), "");
  EXPECT_EQ(code, PRJ_ERR_CREATE_DIR);
}

TEST(prjArchive, ImportProgressAndUnreadableFiles)
{
  Workspace w;
  TarBuilder t;
  t.entries = {{u"a", "", true}, {u"a\\1", "1", false}, {u"2", "2", false}, {u"3", "3", false}};
  testenv::WriteBytes(w.dir.file("Old.obm"), t.Build());
  WriteZip(w.dir.file("New.obm"), {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}});
  int code = -1;
  Recorder tar, zip;
  Import(w, w.dir.file("Old.obm"), code, nullptr, false, &tar);
  Import(w, w.dir.file("New.obm"), code, nullptr, false, &zip);
  EXPECT_EQ(tar.positions, (std::vector<int>{25, 50, 75, 100}));
  EXPECT_EQ(zip.positions, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(tar.range, (std::pair<int, int>{0, 100}));
  EXPECT_EQ(tar.step, 1);
  EXPECT_EQ(tar.texts, (std::vector<std::string>{"a", "a\\1", "2", "3"}));

  // A file that cannot be read, or an empty archive of the older format,
  // gives an empty project folder, which then fails to open.
  EXPECT_EQ(Import(w, w.dir.file("Missing.obm"), code), "Missing");
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_TRUE(fs::is_directory(w.Project("Missing")) && Names(w.Project("Missing")).empty());
  TarBuilder empty;
  testenv::WriteBytes(w.dir.file("Empty.obm"), empty.Build());
  EXPECT_EQ(Import(w, w.dir.file("Empty.obm"), code), "Empty");
  EXPECT_TRUE(Names(w.Project("Empty")).empty());
  EXPECT_EQ(w.mgr.OpenProject(u"Missing", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
}

// The central directory record of a ZIP entry (its offset in the bytes).
size_t CentralEntry(const Bytes& zip, const std::string& name)
{
  for (size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K' || zip[at + 2] != 1 || zip[at + 3] != 2) continue;
    size_t n = size_t(zip[at + 28]) | size_t(zip[at + 29]) << 8;
    if (at + 46 + n <= zip.size() && std::string(zip.begin() + at + 46, zip.begin() + at + 46 + n) == name)
      return at;
  }
  return std::string::npos;
}

TEST(prjArchive, ADamagedDatabaseEntryFailsTheOpenAndLeavesTheArchive)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  const std::string good = w.dir.file("Trip.obm");
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(good).c_str()), PRJ_OK);
  const Bytes whole = testenv::ReadBytes(good);
  const size_t poi = CentralEntry(whole, "obuser.poi");
  ASSERT_NE(poi, std::string::npos);
  const std::string obx = Read(w.Project("Trip") + "/obuser.obx");
  const std::string db = Read(w.Db("Trip"));
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);

  Bytes badSum = whole;
  Put32(badSum, poi + 16, Get32(whole, poi + 16) ^ 1);
  Bytes longer = whole;
  Put32(longer, poi + 24, Get32(whole, poi + 24) + 1000);
  Bytes shorter = whole;
  Put32(shorter, poi + 24, Get32(whole, poi + 24) - 1);
  testenv::WriteBytes(w.dir.file("BadSum.obm"), badSum);
  testenv::WriteBytes(w.dir.file("Longer.obm"), longer);
  testenv::WriteBytes(w.dir.file("Shorter.obm"), shorter);
  WriteZip(w.dir.file("NoDb.obm"), {{"obuser.obx", obx}, {"icon/", ""}});
  TarBuilder old;
  old.entries = {{u"obuser.obx", obx, false}, {u"obuser.poi", db, false}};
  old.extraSize = 1;  // the database's data runs past the end of the file
  testenv::WriteBytes(w.dir.file("OldCut.obm"), old.Build());

  for (const char* name : {"BadSum", "Longer", "Shorter", "NoDb", "OldCut"}) {
    SCOPED_TRACE(name);
    const std::string archive = w.dir.file(std::string(name) + ".obm");
    const Bytes before = testenv::ReadBytes(archive);
    int code = -1;
    ASSERT_EQ(Import(w, archive, code), name);
    EXPECT_EQ(code, PRJ_OK);
    for (const std::string& n : Names(w.Project(name)))  // no half-written file
      EXPECT_TRUE(n == "obuser.obx" || n == "imagegrid" || n == "icon" || n == "attachfile") << n;
    EXPECT_EQ(w.mgr.OpenProject(W(name).c_str(), code), nullptr);
    EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
    EXPECT_FALSE(testenv::FileExists(w.Db(name)));
    EXPECT_EQ(testenv::ReadBytes(archive), before);
  }
  // The sound archive still opens.
  int code = -1;
  ASSERT_EQ(Import(w, good, code, u"Sound"), "Sound");
  EXPECT_NE(w.mgr.OpenProject(u"Sound", code), nullptr);
  EXPECT_EQ(code, PRJ_OK);
}

TEST(prjArchive, ArchiveBombsAreRefusedBeforeAnythingIsWritten)
{
  Workspace w;
  // ZIP: three entries of 8 MiB of zeros, some 25 KB packed.
  const std::string zeros(8 << 20, '\0');
  WriteZip(w.dir.file("Zip.obm"), {{"obuser.obx", "x"}, {"a.bin", zeros}, {"b.bin", zeros}, {"c.bin", zeros}});
  // The older format: 400 entries that all point at the same 1 MiB.
  const uint32_t n = 400, data = 1 << 20;
  Bytes tar(520 + 780 * n + data, 0);
  Put32(tar, 512, n);
  Put32(tar, 516, kTarMagic);
  for (uint32_t i = 0; i < n; ++i) {
    size_t e = 520 + 780 * size_t(i);
    Put32(tar, e, 520 + 780 * n);
    Put32(tar, e + 4, data);
    std::string name = "f" + std::to_string(i);
    for (size_t k = 0; k < name.size(); ++k) tar[e + 8 + 2 * k] = uint8_t(name[k]);
  }
  testenv::WriteBytes(w.dir.file("Tar.obm"), tar);

  const auto before = Names(w.ws, true);
  for (const char* name : {"Zip", "Tar"}) {
    SCOPED_TRACE(name);
    const std::string archive = w.dir.file(std::string(name) + ".obm");
    const Bytes bytes = testenv::ReadBytes(archive);
    int code = -1;
    EXPECT_EQ(Import(w, archive, code), "");
    EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
    EXPECT_EQ(Names(w.ws, true), before);
    EXPECT_EQ(testenv::ReadBytes(archive), bytes);
  }
  // Half as much unpacks.
  WriteZip(w.dir.file("Half.obm"), {{"obuser.obx", "x"}, {"a.bin", zeros}});
  int code = -1;
  EXPECT_EQ(Import(w, w.dir.file("Half.obm"), code), "Half");
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(fs::file_size(w.Project("Half") + "/a.bin"), zeros.size());
}

// The free space the file system reports, for the test below.
uint64_t g_free = 0;
bool TestFreeSpace(const std::string&, plat::DiskRoom& room)
{
  room.freeBytes = g_free;
  room.blockSize = 4096;
  return true;
}

// A small project opens on a disk with little room left; on a disk without
// room for what the archive unpacks to (and as much again to work in) the
// import says so, apart from a damaged archive or a bomb, and leaves nothing
// behind.
TEST(prjArchive, ADiskTooFullForTheArchiveIsToldApartFromDamage)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  for (int i = 0; i < 20; ++i)
    w.mgr.GetActiveProj()->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(i, i),
                                     kyGeoPoint_S(11, 47, 0), nullptr, 0);
  const std::string sound = w.dir.file("Sound.obm");
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(sound).c_str()), PRJ_OK);
  uint64_t unpacked = 0;
  for (const auto& e : fs::recursive_directory_iterator(w.Project("Trip")))
    if (e.is_regular_file()) unpacked += e.file_size();
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  const std::string zeros(8 << 20, '\0');
  WriteZip(w.dir.file("Bomb.obm"), {{"obuser.obx", "x"}, {"a.bin", zeros}, {"b.bin", zeros}, {"c.bin", zeros}});

  struct FreeSpace {
    plat::FreeDiskRoomFn old = plat::SetFreeDiskRoom(TestFreeSpace);
    ~FreeSpace() { plat::SetFreeDiskRoom(old); }
  } free;
  const auto before = Names(w.ws, true);
  int code = -1;
  for (uint64_t room : {uint64_t(0), uint64_t(1) << 20, unpacked * 2}) {
    SCOPED_TRACE(room);
    g_free = room;
    EXPECT_EQ(Import(w, sound, code), "");
    EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
    EXPECT_EQ(w.mgr.GetOpenRefusal().kind, prjOpenRefusal_S::kDiskFull);
    EXPECT_EQ(Names(w.ws, true), before);
    EXPECT_EQ(Import(w, w.dir.file("Bomb.obm"), code), "");
    EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
    EXPECT_EQ(w.mgr.GetOpenRefusal().kind, prjOpenRefusal_S::kNone);
    EXPECT_EQ(Names(w.ws, true), before);
  }
  // Far less than the 256 MiB once kept back is room enough for it.
  g_free = uint64_t(200) << 20;
  EXPECT_EQ(Import(w, sound, code), "Sound");
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(w.mgr.GetOpenRefusal().kind, prjOpenRefusal_S::kNone);
  ASSERT_NE(w.mgr.OpenProject(u"Sound", code), nullptr);
}

// The two database files of a sound project with one POI, for archives a
// test puts together.
struct prjArchiveDbFiles {
  std::string obx, db;
};

prjArchiveDbFiles SoundProjectFiles(Workspace& w)
{
  prjArchiveDbFiles files;
  EXPECT_EQ(w.Create("Sound"), PRJ_OK);
  w.mgr.GetActiveProj()->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(1, 1), kyGeoPoint_S(11, 47, 0),
                                   nullptr, 0);
  EXPECT_EQ(w.mgr.i_SaveDB(), PRJ_OK);
  files.obx = Read(w.Project("Sound") + "/obuser.obx");
  files.db = Read(w.Db("Sound"));
  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  return files;
}

// Bytes that deflate packs about a hundred to one, as a film might be
// packed: no archive bomb, yet a small archive.
std::string Repetitive(size_t bytes)
{
  std::mt19937 rng(7);
  std::string block(16 << 10, '\0');
  for (char& c : block) c = char(rng());
  std::string out;
  out.reserve(bytes);
  while (out.size() < bytes) out.append(block, 0, std::min(block.size(), bytes - out.size()));
  return out;
}

std::string Random(size_t bytes, unsigned seed)
{
  std::mt19937 rng(seed);
  std::string out(bytes, '\0');
  for (char& c : out) c = char(rng());
  return out;
}

// Whether an open can count on room is decided by what the disk holds: an
// attachment larger than half the free room opens; thousands of small files
// take a block each and more files than the disk has inodes do not fit,
// which the import says before it writes anything.
TEST(prjArchive, AnArchiveOpensWhereItsBlocksAndInodesFitAndNowhereElse)
{
  Workspace w;
  const prjArchiveDbFiles p = SoundProjectFiles(w);
  using Entries = std::vector<std::pair<std::string, std::string>>;
  const Entries base = {{"obuser.obx", p.obx}, {"obuser.poi", p.db}, {"imagegrid/", ""}, {"icon/", ""},
                        {"attachfile/", ""}};
  Entries big = base;
  big.push_back({"attachfile/film.bin", Repetitive(60 << 20)});
  WriteZip(w.dir.file("Big.obm"), big);
  Entries many = base, few = base;
  for (int i = 0; i < 3000; ++i) many.push_back({"attachfile/n" + std::to_string(i) + ".txt", "note"});
  for (int i = 0; i < 60; ++i) few.push_back({"attachfile/n" + std::to_string(i) + ".txt", "note"});
  WriteZip(w.dir.file("Many.obm"), many);
  WriteZip(w.dir.file("Few.obm"), few);

  const struct {
    const char* archive;
    uint64_t bytes, inodes;
    size_t attached;  // 0: refused
  } cases[] = {
      {"Big", 100 << 20, 0, 1},
      {"Big", 62 << 20, 0, 0},
      {"Many", 6 << 20, 0, 0},
      {"Many", 24 << 20, 0, 3000},
      {"Few", 16 << 20, 40, 0},
      {"Few", 16 << 20, 200, 60},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " on " + std::to_string(c.bytes) + " bytes, " +
                 std::to_string(c.inodes) + " inodes");
    const std::string mount = w.dir.file("disk" + std::to_string(n++));
    fs::create_directories(mount);
    MIRELTA_NEED_SMALL_DISK(disk, mount, c.bytes, c.inodes);
    CProjectMgr mgr;
    ASSERT_EQ(mgr.SetWorkspaceFolder(W(mount + "/ws").c_str()), PRJ_OK);
    mgr.SetAppFolder(W(w.app).c_str());
    int code = -1;
    const std::string name =
        A(mgr.ImportProjectArchive(W(w.dir.file(std::string(c.archive) + ".obm")).c_str(), code, false, nullptr,
                                   nullptr, nullptr));
    if (c.attached == 0) {
      EXPECT_EQ(name, "");
      EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
      EXPECT_EQ(mgr.GetOpenRefusal().kind, prjOpenRefusal_S::kDiskFull);
      EXPECT_EQ(Names(mount + "/ws", true), (std::set<std::string>{"ActiveProject/"}));
      continue;
    }
    ASSERT_EQ(name, c.archive);
    ASSERT_NE(mgr.OpenProject(W(name).c_str(), code), nullptr);
    EXPECT_EQ(size_t(mgr.GetAttachFiles().GetCount()), c.attached);
    EXPECT_EQ(mgr.CloseActiveProject(), PRJ_OK);
  }
}

// The disk that had room when the import looked fills while it unpacks: the
// entry that cannot be written ends the import with the disk's reason and
// leaves nothing, in either format. A lock file that cannot be made (no
// inode left) fails the open the same way.
TEST(prjArchive, AnEntryOrALockFileThatCannotBeWrittenEndsTheOpen)
{
  Workspace w;
  const prjArchiveDbFiles p = SoundProjectFiles(w);
  std::vector<std::pair<std::string, std::string>> entries = {
      {"obuser.obx", p.obx}, {"obuser.poi", p.db}, {"attachfile/", ""}};
  TarBuilder tar;
  tar.entries = {{u"obuser.obx", p.obx, false}, {u"obuser.poi", p.db, false}, {u"attachfile", "", true}};
  for (int i = 0; i < 4; ++i) {
    const std::string data = Random(1 << 20, unsigned(i));
    entries.push_back({"attachfile/part" + std::to_string(i), data});
    tar.entries.push_back({u"attachfile\\part" + std::u16string(1, char16_t(u'0' + i)), data, false});
  }
  WriteZip(w.dir.file("Zip.obm"), entries);
  testenv::WriteBytes(w.dir.file("Tar.obm"), tar.Build());
  WriteZip(w.dir.file("Small.obm"), {{"obuser.obx", p.obx}, {"obuser.poi", p.db}, {"imagegrid/", ""},
                                     {"icon/", ""}, {"attachfile/", ""}});

  const std::string mount = w.dir.file("disk");
  fs::create_directories(mount);
  {
    MIRELTA_NEED_SMALL_DISK(disk, mount, 2 << 20);
    CProjectMgr mgr;
    ASSERT_EQ(mgr.SetWorkspaceFolder(W(mount + "/ws").c_str()), PRJ_OK);
    mgr.SetAppFolder(W(w.app).c_str());
    g_free = uint64_t(1) << 30;
    struct FreeSpace {
      plat::FreeDiskRoomFn old = plat::SetFreeDiskRoom(TestFreeSpace);
      ~FreeSpace() { plat::SetFreeDiskRoom(old); }
    } claimsRoom;
    for (const char* archive : {"Zip", "Tar"}) {
      SCOPED_TRACE(archive);
      int code = -1;
      EXPECT_EQ(A(mgr.ImportProjectArchive(W(w.dir.file(std::string(archive) + ".obm")).c_str(), code, false,
                                           nullptr, nullptr, nullptr)),
                "");
      EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
      EXPECT_EQ(mgr.GetOpenRefusal().kind, prjOpenRefusal_S::kDiskFull);
      EXPECT_EQ(Names(mount + "/ws", true), (std::set<std::string>{"ActiveProject/"}));
    }
  }

  MIRELTA_NEED_SMALL_DISK(disk, mount, 16 << 20, 64);
  CProjectMgr mgr;
  ASSERT_EQ(mgr.SetWorkspaceFolder(W(mount + "/ws").c_str()), PRJ_OK);
  mgr.SetAppFolder(W(w.app).c_str());
  int code = -1;
  ASSERT_EQ(A(mgr.ImportProjectArchive(W(w.dir.file("Small.obm")).c_str(), code, false, nullptr, nullptr, nullptr)),
            "Small");
  ASSERT_TRUE(disk.LeaveFreeInodes(0));
  EXPECT_EQ(mgr.OpenProject(u"Small", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
  EXPECT_EQ(mgr.GetOpenRefusal().kind, prjOpenRefusal_S::kDiskFull);
  EXPECT_EQ(Names(mount + "/ws", true), (std::set<std::string>{"ActiveProject/"}));
}

// ---- Export --------------------------------------------------------------------------------

TEST(prjArchive, ExportThenImportGivesTheSameProject)
{
  Workspace w;
  testenv::WriteText(w.app + "/icon/flag.png", "flag");
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  qelProj_C* proj = w.mgr.GetActiveProj();
  for (int i = 0; i < 50; ++i)
    proj->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(i, i), kyGeoPoint_S(11 + i * 0.01, 47, 900),
                    nullptr, 0);
  testenv::WriteText(w.dir.file("notes.txt"), "notes");
  EXPECT_EQ(A(w.mgr.AddAttachFile(W(w.dir.file("notes.txt")).c_str())), "notes.txt");
  EXPECT_EQ(A(ProjectIconMgr::g_IconMgr().ImportIcon(u"flag")), "flag");
  fs::create_directories(w.Project("Trip") + "/imagegrid/Area");
  testenv::WriteText(w.Project("Trip") + "/imagegrid/Area/index", "1");
  w.mgr.GetImageStore().Load();
  testenv::WriteText(w.Project("Trip") + "/log.bin", "raw");
  w.mgr.SetModified(true);
  ASSERT_EQ(w.mgr.SaveProject(), PRJ_OK);

  const std::string archive = w.dir.file("Trip.obm");
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_OK);
  EXPECT_TRUE(Names(w.ws + "/ActiveProject").empty());  // the scratch copy is gone
  std::vector<std::string> names = ZipNames(archive);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"obuser.obx", "obuser.poi", "log.bin", "imagegrid/", "imagegrid/Area/",
                                   "imagegrid/Area/index", "icon/", "icon/flag.png", "attachfile/",
                                   "attachfile/notes.txt"}));

  int code = -1;
  EXPECT_EQ(Import(w, archive, code, u"Copy"), "Copy");
  EXPECT_EQ(testenv::ReadBytes(w.Db("Copy")), testenv::ReadBytes(w.Db("Trip")));
  std::set<std::string> original = Names(w.Project("Trip"), true);
  original.erase(".mirelta.lock");
  EXPECT_EQ(Names(w.Project("Copy"), true), original);
  EXPECT_EQ(QueryInt(w.Db("Copy"), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 50);

  // A project that is not open is packed from its folder as it stands,
  // without the lock of an instance working in it and without an old
  // picture folder at the top; a folder "image" deeper down is packed.
  fs::create_directories(w.Project("Copy") + "/image");
  testenv::WriteText(w.Project("Copy") + "/image/old.jpg", "jpg");
  fs::create_directories(w.Project("Copy") + "/attachfile/image");
  prjFolderLock_C other;
  ASSERT_TRUE(other.Acquire(W(w.Project("Copy")).c_str()));
  ASSERT_EQ(w.mgr.ExportProjectArchive(u"copy", W(w.dir.file("Copy2.obm")).c_str()), PRJ_OK);
  names = ZipNames(w.dir.file("Copy2.obm"));
  std::set<std::string> packed(names.begin(), names.end());
  EXPECT_EQ(packed.count("obuser.poi"), 1u);
  EXPECT_EQ(packed.count("attachfile/image/"), 1u);
  EXPECT_EQ(packed.count(".mirelta.lock"), 0u);
  EXPECT_EQ(packed.count("image/"), 0u);
  EXPECT_EQ(packed.count("image/old.jpg"), 0u);
}

TEST(prjArchive, AFailedExportLeavesThePreviousArchive)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  const std::string archive = w.dir.file("Trip.obm");
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_OK);
  const Bytes previous = testenv::ReadBytes(archive);
  const auto sideBySide = Names(w.dir.path());

  // The archive cannot be put in place.
  FailingFileOps failing;
  failing.FailOn(FailingFileOps::kRename, "Trip.obm");
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_ERR_CREATE_FILE);
  }
  // A file of the open project is gone from its working folder.
  testenv::WriteText(w.dir.file("notes.txt"), "notes");
  ASSERT_EQ(A(w.mgr.AddAttachFile(W(w.dir.file("notes.txt")).c_str())), "notes.txt");
  ASSERT_TRUE(fs::remove(w.Project("Trip") + "/attachfile/notes.txt"));
  ASSERT_TRUE(fs::remove(w.dir.file("notes.txt")));
  EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_ERR_CREATE_FILE);
  ASSERT_TRUE(w.mgr.DeleteAttachFile(u"notes.txt"));
  // A file of the folder cannot be read.
  fs::create_directories(w.Project("Broken"));
  testenv::WriteText(w.Project("Broken") + "/obuser.obx", "x");
  fs::create_symlink(w.dir.file("nowhere"), w.Project("Broken") + "/obuser.poi");
  EXPECT_EQ(w.mgr.ExportProjectArchive(u"Broken", W(archive).c_str()), PRJ_ERR_CREATE_FILE);
  // The disk is full.
  fs::create_directories(w.Project("Plain"));
  std::string noise(64 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = char(random());
  testenv::WriteText(w.Project("Plain") + "/noise.bin", noise);
  EXPECT_EXIT(
      {
        LimitFileSize(16 * 1024);
        _exit(w.mgr.ExportProjectArchive(u"Plain", W(archive).c_str()));
      },
      testing::ExitedWithCode(PRJ_ERR_CREATE_FILE), "");

  EXPECT_EQ(testenv::ReadBytes(archive), previous);
  EXPECT_EQ(Names(w.dir.path()), sideBySide);  // no temporary file left beside it
  EXPECT_TRUE(Names(w.ws + "/ActiveProject").empty());

  // The open project is packed from its working folder: the export makes
  // nothing in the workspace, whatever names are taken there.
  fs::create_directories(w.Project("Trip__1"));
  EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_OK);
  EXPECT_TRUE(Names(w.ws + "/ActiveProject").empty());

  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_ERR_NO_ACTIVE_PROJECT);
}

// An export that fails for want of room says so, whichever disk lacked it:
// the archive's, or the workspace's, where the database is saved first.
// Other failures do not. The open project is packed, and saved under
// another name, without a second copy of its files on the workspace's disk.
TEST(prjArchive, AnExportThatLacksRoomSaysSo)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  testenv::WriteText(w.dir.file("film.bin"), Random(1 << 20, 3));
  ASSERT_EQ(A(w.mgr.AddAttachFile(W(w.dir.file("film.bin")).c_str())), "film.bin");
  const std::string out = w.dir.file("out");
  fs::create_directories(out);
  {
    MIRELTA_NEED_SMALL_DISK(full, out, 256 << 10);
    EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(out + "/Trip.obm").c_str()), PRJ_ERR_CREATE_FILE);
    EXPECT_TRUE(w.mgr.ExportLackedRoom());
    EXPECT_TRUE(Names(out).empty());
  }
  EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(w.dir.file("missing/Trip.obm")).c_str()), PRJ_ERR_CREATE_FILE);
  EXPECT_FALSE(w.mgr.ExportLackedRoom());
  const std::string archive = w.dir.file("Trip.obm");
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_OK);
  EXPECT_FALSE(w.mgr.ExportLackedRoom());
  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);

  const std::string wsDisk = w.dir.file("wsdisk");
  fs::create_directories(wsDisk);
  MIRELTA_NEED_SMALL_DISK(small, wsDisk, 8 << 20);
  CProjectMgr mgr;
  ASSERT_EQ(mgr.SetWorkspaceFolder(W(wsDisk + "/ws").c_str()), PRJ_OK);
  mgr.SetAppFolder(W(w.app).c_str());
  int code = -1;
  ASSERT_EQ(A(mgr.ImportProjectArchive(W(archive).c_str(), code, false, nullptr, nullptr, nullptr)), "Trip");
  ASSERT_NE(mgr.OpenProject(u"Trip", code), nullptr);
  ASSERT_TRUE(small.LeaveFree(512 << 10));
  const std::string again = w.dir.file("Again.obm");
  EXPECT_EQ(mgr.ExportActiveProjectArchive(W(again).c_str()), PRJ_OK);
  EXPECT_FALSE(mgr.ExportLackedRoom());
  EXPECT_EQ(ZipBytes(again, "attachfile/film.bin", w.dir.file("unzipped")), Random(1 << 20, 3));
  ASSERT_NE(mgr.SaveProjectAs(u"Trip2", code), nullptr);
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(testenv::ReadBytes(wsDisk + "/ws/Trip2/attachfile/film.bin"), testenv::ReadBytes(w.dir.file("film.bin")));
  EXPECT_EQ(Names(wsDisk + "/ws"), (std::set<std::string>{"ActiveProject", "Trip2"}));
  EXPECT_TRUE(Names(wsDisk + "/ws/ActiveProject").empty());

  // The workspace's disk fills while the project is open: the edits made
  // then are lost, and the save says that disk was what lacked room.
  ASSERT_TRUE(small.LeaveFree(0));
  qelProj_C* proj = mgr.GetActiveProj();
  for (int i = 0; i < 200; ++i)
    proj->CreatePOI(u"Hut", mgr.GetPlaceMarkType(), kyIntPoint_S(i, i), kyGeoPoint_S(11, 47, 0), nullptr, 0);
  mgr.SetModified(true);
  EXPECT_EQ(mgr.ExportActiveProjectArchive(W(w.dir.file("Full.obm")).c_str()), PRJ_ERR_SAVE_DB);
  EXPECT_TRUE(mgr.WorkspaceLackedRoom());
  EXPECT_TRUE(mgr.ExportLackedRoom());
  EXPECT_FALSE(testenv::FileExists(w.dir.file("Full.obm")));
  EXPECT_EQ(mgr.SaveProject(), PRJ_ERR_SAVE_DB);
  EXPECT_TRUE(mgr.WorkspaceLackedRoom());
  mgr.CloseActiveProject();
}

// A project may take the longest name a folder can have (255 bytes), and
// such a project exports whole, leaving nothing in the workspace.
TEST(prjArchive, ProjectsOfTheLongestNamesExport)
{
  Workspace w;
  std::u16string faces;
  for (int i = 0; i < 63; ++i) faces += u"\U0001F600";  // 252 bytes, in pairs of surrogates
  const std::string archive = w.dir.file("Long.obm");
  for (const std::u16string& name : {std::u16string(253, u'x'), std::u16string(255, u'y'),
                                     std::u16string(85, u'\u20ac'), faces}) {
    SCOPED_TRACE(std::to_string(kyWcsToUtf8(name.c_str()).size()) + " bytes");
    kyWStr_C n(name.c_str());
    int code = -1;
    ASSERT_NE(w.mgr.CreateNewProject(n, code, true), nullptr);
    w.mgr.GetActiveProj()->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(1, 1),
                                     kyGeoPoint_S(11, 47, 0), nullptr, 0);
    EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_OK);
    EXPECT_TRUE(Names(w.ws + "/ActiveProject").empty());
    EXPECT_EQ(std::u16string(w.mgr.GetActivePrjName().GetBuffer()), name);

    ASSERT_EQ(Import(w, archive, code, u"Back"), "Back");
    ASSERT_NE(w.mgr.OpenProject(u"Back", code), nullptr);
    kyPtrList_C pois;
    EXPECT_EQ(w.mgr.GetActiveProj()->QueryPOIs(&pois, nullptr, kyGeoQuad_C()), 1);
    EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  }
}

TEST(prjArchive, ExportOverALinkOrADeviceKeepsIt)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  fs::create_directories(w.dir.file("kept"));
  fs::create_symlink("kept/Trip.obm", w.dir.file("link.obm"));
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(w.dir.file("link.obm")).c_str()), PRJ_OK);
  EXPECT_TRUE(fs::is_symlink(w.dir.file("link.obm")));
  EXPECT_EQ(ZipNames(w.dir.file("kept/Trip.obm")).size(), 5u);
  // A new archive has the umask's default mode; a replaced one keeps its own.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(fs::status(w.dir.file("kept/Trip.obm")).permissions(), fs::perms(0666 & ~mask));
  fs::permissions(w.dir.file("kept/Trip.obm"), fs::perms(0640));
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(w.dir.file("link.obm")).c_str()), PRJ_OK);
  EXPECT_EQ(fs::status(w.dir.file("kept/Trip.obm")).permissions(), fs::perms(0640));

  // A null device node of our own, never the system's.
  const std::string null = w.dir.file("null");
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && access(null.c_str(), W_OK) == 0) {
    EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(null).c_str()), PRJ_OK);
    EXPECT_TRUE(fs::is_character_file(null));
  }
}

// A database whose track points link round (the last point's next is the
// first) makes the project fail to open: any walk along it would never end.
TEST(prjArchive, AProjectWhosePointsLinkRoundDoesNotOpen)
{
  Workspace w;
  ASSERT_EQ(w.Create("Loop"), PRJ_OK);
  qelProj_C* proj = w.mgr.GetActiveProj();
  ASSERT_NE(proj, nullptr);
  qelType_C* type = proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, true);
  qelLine_C* line = proj->CreateLine(u"T", type, nullptr, nullptr);
  qelWayPoint_C* after = nullptr;
  qelWayPoint_C* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(i, i), kyGeoPoint_S(11 + i * 0.1, 48, 0), nullptr,
                                        after, 0, 0, 0, 0, 0);
    ASSERT_NE(after, nullptr);
    if (!first) first = after;
  }
  ASSERT_TRUE(after->SetNextID(first->fID, true));
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  int code = -1;
  EXPECT_EQ(w.mgr.OpenProject(u"Loop", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
}

// An archive's database is outside input. One that carries code or objects
// of its own (a trigger that empties the POIs on the first point move, a
// view in place of a table) or points of no line fails to open before
// anything of it runs, and a workspace project holding such a database is
// never packed into an archive.
TEST(prjArchive, ArchivesWithObjectsOfTheirOwnOrPointsOfNoLineDoNotOpen)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  qelProj_C* proj = w.mgr.GetActiveProj();
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(proj->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(i, i), kyGeoPoint_S(11, 47, 0), nullptr,
                              0),
              nullptr);
  qelLine_C* line = proj->CreateLine(u"T", w.mgr.GetRouteType(), nullptr, nullptr);
  qelWayPoint_C* after = nullptr;
  for (int i = 0; i < 3; ++i) {
    after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(i, i), kyGeoPoint_S(11 + i * 0.1, 48, 0), nullptr,
                                        after, 0, 0, 0, 0, 0);
    ASSERT_NE(after, nullptr);
  }
  const std::string pointId = std::to_string(after->fID);
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(w.dir.file("Trip.obm")).c_str()), PRJ_OK);
  const std::string obx = Read(w.Project("Trip") + "/obuser.obx");
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  int code = -1;
  ASSERT_EQ(Import(w, w.dir.file("Trip.obm"), code, u"Base"), "Base");

  const struct {
    const char* name;
    std::string sql;
    prjOpenRefusal_S::Kind why;
    const char* object;  // the one named, when one is
  } cases[] = {
      {"Trigger", "CREATE TRIGGER t AFTER UPDATE ON WP BEGIN DELETE FROM POI; END;", prjOpenRefusal_S::kOwnObject,
       "t"},
      {"View", "ALTER TABLE POI RENAME TO P2; CREATE VIEW POI AS SELECT * FROM P2;", prjOpenRefusal_S::kOwnObject,
       nullptr},
      {"Check",
       "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'fAltitude DOUBLE', 'fAltitude "
       "DOUBLE CHECK (fAltitude < 1)') WHERE name = 'WP'; PRAGMA writable_schema = OFF;",
       prjOpenRefusal_S::kOwnDefinition, "WP"},
      // Nothing to name: the database is said to be unreadable.
      {"Orphan", "UPDATE WP SET fParentID=-1 WHERE fID=" + pointId + ";", prjOpenRefusal_S::kUnreadable, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = w.dir.file(std::string(c.name) + ".poi");
    fs::copy_file(w.Db("Base"), db);
    ASSERT_TRUE(ExecSql(db, c.sql));
    const std::string archive = w.dir.file(std::string(c.name) + ".obm");
    WriteZip(archive, {{"obuser.obx", obx}, {"obuser.poi", Read(db)}});
    ASSERT_EQ(Import(w, archive, code), c.name);
    EXPECT_EQ(code, PRJ_OK);
    EXPECT_EQ(w.mgr.OpenProject(W(c.name).c_str(), code), nullptr);
    EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
    EXPECT_EQ(w.mgr.GetActiveProj(), nullptr);
    EXPECT_EQ(w.mgr.GetOpenRefusal().kind, c.why);
    if (c.object) {
      EXPECT_EQ(A(w.mgr.GetOpenRefusal().object), c.object);
    }
    // What the import unpacked for it goes again; the archive stays.
    EXPECT_FALSE(fs::exists(w.Project(c.name)));
  }
  // A workspace project holding such a database is never packed.
  fs::create_directories(w.Project("Trigger"));
  fs::copy_file(w.dir.file("Trigger.poi"), w.Db("Trigger"));
  testenv::WriteText(w.Project("Trigger") + "/obuser.obx", obx);
  const std::string out = w.dir.file("Out.obm");
  EXPECT_EQ(w.mgr.ExportProjectArchive(u"Trigger", W(out).c_str()), PRJ_ERR_CREATE_FILE);
  EXPECT_FALSE(testenv::FileExists(out));
  // The project as exported still opens, edits and packs.
  ASSERT_NE(w.mgr.OpenProject(u"Base", code), nullptr);
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(w.mgr.ExportProjectArchive(u"Base", W(out).c_str()), PRJ_OK);
  EXPECT_TRUE(testenv::FileExists(out));
}

// An archive whose database another tool left in WAL mode, with its last
// commit still in "obuser.poi-wal": the open keeps that commit, and the
// edits made then (a point removed, one renamed) reach the exported
// archive, which carries no side file of SQLite's.
TEST(prjArchive, AnArchiveInWalModeExportsItsEditsWithoutSideFiles)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  qelProj_C* proj = w.mgr.GetActiveProj();
  for (int i = 0; i < 10; ++i)
    ASSERT_NE(proj->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(i, i), kyGeoPoint_S(11, 47, 0), nullptr,
                              0),
              nullptr);
  w.mgr.SetModified(true);
  ASSERT_EQ(w.mgr.SaveProject(), PRJ_OK);
  const std::string obx = Read(w.Project("Trip") + "/obuser.obx");
  const std::string db = w.dir.file("wal.poi");
  fs::copy_file(w.Db("Trip"), db);
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  std::string dbBytes, walBytes;
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode = WAL; UPDATE POI SET fName = 'From wal' WHERE fID = 1;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Packed while the tool still has it open: the commit is in "-wal" only.
    dbBytes = Read(db);
    walBytes = Read(db + "-wal");
    sqlite3_close(h);
  }
  const std::string archive = w.dir.file("Wal.obm");
  WriteZip(archive, {{"obuser.obx", obx}, {"obuser.poi", dbBytes}, {"obuser.poi-wal", walBytes}});
  int code = -1;
  ASSERT_EQ(Import(w, archive, code), "Wal");
  ASSERT_NE(w.mgr.OpenProject(u"Wal", code), nullptr);
  proj = w.mgr.GetActiveProj();
  auto* first = static_cast<qelPOI_C*>(proj->GetObject(qelUT_POI, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(A(first->fName), "From wal");
  ASSERT_TRUE(proj->GetStore()->DeleteObject(proj->GetObject(qelUT_POI, 2)));
  first->SetName(u"Renamed", true);
  w.mgr.SetModified(true);

  const std::string out = w.dir.file("Out.obm");
  ASSERT_EQ(w.mgr.ExportActiveProjectArchive(W(out).c_str()), PRJ_OK);
  for (const std::string& name : ZipNames(out)) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      const std::string s(suffix);
      EXPECT_FALSE(name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) << name;
    }
  }
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  ASSERT_EQ(Import(w, out, code, u"Back"), "Back");
  EXPECT_EQ(QueryInt(w.Db("Back"), "SELECT COUNT(*) FROM POI WHERE fZero = 0;"), 9);
  EXPECT_EQ(QueryInt(w.Db("Back"), "SELECT COUNT(*) FROM POI WHERE fID = 1 AND fName = 'Renamed';"), 1);
  // Side files left beside a project that is not open are not packed either.
  testenv::WriteText(w.Project("Back") + "/obuser.poi-shm", "stale");
  testenv::WriteText(w.Project("Back") + "/obuser.poi-wal", "");
  ASSERT_EQ(w.mgr.ExportProjectArchive(u"Back", W(out).c_str()), PRJ_OK);
  std::vector<std::string> names = ZipNames(out);
  EXPECT_EQ(std::count(names.begin(), names.end(), "obuser.poi"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "obuser.poi-shm"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "obuser.poi-wal"), 0);
}

// A row that cannot be written (a temporary trigger refuses it) is not
// reported by the setter: the save and the export that follow say the
// project cannot be saved, and no archive is written.
TEST(prjArchive, AFailedRowWriteFailsTheSaveAndTheExport)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  qelProj_C* proj = w.mgr.GetActiveProj();
  qelPOI_C* poi = proj->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(), kyGeoPoint_S(11, 47, 0), nullptr, 0);
  ASSERT_NE(poi, nullptr);
  w.mgr.SetModified(true);
  ASSERT_EQ(w.mgr.SaveProject(), PRJ_OK);
  ASSERT_TRUE(proj->GetStore()->GetDB()->GetConn()->RunOnce(
      u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON POI BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  poi->SetName(u"Renamed", true);
  w.mgr.SetModified(true);
  const std::string out = w.dir.file("Trip.obm");
  EXPECT_EQ(w.mgr.ExportActiveProjectArchive(W(out).c_str()), PRJ_ERR_SAVE_DB);
  EXPECT_FALSE(testenv::FileExists(out));
  EXPECT_EQ(w.mgr.SaveProject(), PRJ_ERR_SAVE_DB);
}

// The archive comment may take the format's whole 65,535 bytes; the end
// record is then found that far back from the end of the file.
TEST(prjArchive, ArchivesWithTheLongestCommentOpen)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  ASSERT_NE(w.mgr.GetActiveProj()->CreatePOI(u"Hut", w.mgr.GetPlaceMarkType(), kyIntPoint_S(1, 1),
                                             kyGeoPoint_S(11, 47, 0), nullptr, 0),
            nullptr);
  const std::string obx = Read(w.Project("Trip") + "/obuser.obx");
  w.mgr.SetModified(true);
  ASSERT_EQ(w.mgr.SaveProject(), PRJ_OK);
  const std::string db = Read(w.Db("Trip"));
  ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  for (size_t length : {size_t(1), size_t(65534), size_t(65535)}) {
    SCOPED_TRACE(length);
    // The comment's bytes look like no record of the format.
    const std::string archive = w.dir.file("Note" + std::to_string(length) + ".obm");
    WriteZip(archive, {{"obuser.obx", obx}, {"obuser.poi", db}}, std::string(length, 'c'));
    ASSERT_GE(fs::file_size(archive), length + 22);
    EXPECT_EQ(ZipNames(archive), (std::vector<std::string>{"obuser.obx", "obuser.poi"}));
    int code = -1;
    const std::string name = Import(w, archive, code);
    EXPECT_EQ(code, PRJ_OK);
    EXPECT_NE(w.mgr.OpenProject(W(name).c_str(), code), nullptr);
    EXPECT_EQ(code, PRJ_OK);
    EXPECT_EQ(QueryInt(w.Db(name), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 1);
    ASSERT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  }
}

// An import that cannot make its folder tells which: the workspace when it
// never could be made, else the project's folder.
TEST(prjArchive, AnImportThatCannotMakeItsFolderTellsWhichFolder)
{
  testenv::TempDir dir;
  testenv::WriteText(dir.file("docs"), "a file, not a folder");
  const std::string unmade = dir.file("docs") + "/Mirelta_Workspace";
  CProjectMgr mgr;
  EXPECT_EQ(mgr.SetWorkspaceFolder(W(unmade).c_str()), PRJ_ERR_CREATE_DIR);
  int code = -1;
  EXPECT_EQ(A(mgr.ImportProjectArchive(W(dir.file("Trip.obm")).c_str(), code, false, nullptr, nullptr, nullptr)), "");
  EXPECT_EQ(code, PRJ_ERR_CREATE_DIR);
  EXPECT_EQ(A(mgr.GetUnmadeFolder()), unmade);

  Workspace w;
  FailingFileOps failing;
  failing.FailOn(FailingFileOps::kCreateDir, "ws/Trip");
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code), "");
  }
  EXPECT_EQ(code, PRJ_ERR_CREATE_DIR);
  EXPECT_EQ(A(w.mgr.GetUnmadeFolder()), w.Project("Trip"));
  // No folder to name: a name that is none, or a sound import.
  EXPECT_EQ(Import(w, w.dir.file("..obm"), code), "");
  EXPECT_EQ(code, PRJ_ERR_CREATE_DIR);
  EXPECT_EQ(A(w.mgr.GetUnmadeFolder()), "");
  EXPECT_EQ(Import(w, w.dir.file("Trip.obm"), code), "Trip");
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(A(w.mgr.GetUnmadeFolder()), "");
}
