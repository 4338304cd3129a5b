// Removable drives from a mount table and a sysfs tree made in a temporary
// folder, and the case-blind file and folder lookups of the log dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platRemovable.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders and replaces existing text. The stream is a temporary, so the file
// is flushed and closed when the statement ends.
void Write(const fs::path& p, const std::string& text)
{
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

}  // namespace

TEST(PlatRemovable, MountsOfRemovableOrUsbDisksInTableOrder)
{
  testenv::TempDir dir;
  const fs::path sys = dir.file("sys");
  // sdb: a disk with the removable flag (partition sdb1); sdc: a USB disk
  // without it; sda: a fixed disk.
  Write(sys / "devices/pci0/block/sdb/removable", "1\n");
  // The partition has no removable file of its own; the flag has to be found on the disk above it.
  fs::create_directories(sys / "devices/pci0/block/sdb/sdb1");
  // The flag says 0, so only the usb1 part of the path marks this disk as removable.
  Write(sys / "devices/pci0/usb1/1-1/block/sdc/removable", "0\n");
  Write(sys / "devices/pci0/ata1/block/sda/removable", "0\n");
  fs::create_directories(sys / "devices/pci0/ata1/block/sda/sda1");
  fs::create_directories(sys / "class/block");
  // Links like those of the real sysfs: following one leads to the device's place in the tree,
  // where its parent disk and bus show.
  fs::create_directory_symlink(sys / "devices/pci0/block/sdb/sdb1", sys / "class/block/sdb1");
  fs::create_directory_symlink(sys / "devices/pci0/usb1/1-1/block/sdc", sys / "class/block/sdc");
  fs::create_directory_symlink(sys / "devices/pci0/ata1/block/sda/sda1", sys / "class/block/sda1");
  const std::string mounts = dir.file("mounts");
  Write(mounts,
        "/dev/sda1 / ext4 rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdc /media/u/LOGGER\\040TWO vfat rw 0 0\n"
        "/dev/sdb1 /media/u/GPS vfat rw 0 0\n"
        "/dev/sdb1 /media/u/GPS vfat rw 0 0\n"
        "/dev/gone1 /media/u/gone vfat rw 0 0\n"
        "garbage\n");
  testenv::ScopedEnv noOverride("MIRELTA_REMOVABLE_ROOTS", nullptr);
  // sda1 is fixed, proc is no disk, gone1 has no sysfs entry and the garbage line lacks the
  // fields. The \040 is the table's octal escape for a space, and sdb1, listed twice, counts once.
  EXPECT_EQ(plat::RemovableRoots(mounts, sys.string()),
            (std::vector<std::string>{"/media/u/LOGGER TWO", "/media/u/GPS"}));
  EXPECT_TRUE(plat::RemovableRoots(dir.file("none"), sys.string()).empty());
  // The override is split at the colon and replaces the table's result; neither folder appears in
  // the mounts.
  testenv::ScopedEnv roots("MIRELTA_REMOVABLE_ROOTS", "/a:/b");
  EXPECT_EQ(plat::RemovableRoots(mounts, sys.string()), (std::vector<std::string>{"/a", "/b"}));
}

TEST(PlatRemovable, FilesAndFoldersWithoutRegardToCase)
{
  testenv::TempDir dir;
  const fs::path root = dir.file("drive");
  Write(root / "Gps_Data/b.TXT", "");
  Write(root / "Gps_Data/a.txt", "");
  Write(root / "Gps_Data/c.csv", "");
  fs::create_directories(root / "Gps_Data/dir.txt");
  const std::string folder = plat::ResolveNoCase(root.string(), "GPS_DATA");
  EXPECT_EQ(folder, (root / "Gps_Data").string());
  // Sorted by name, with c.csv left out. The extension matches in either case, and a folder
  // bearing it is listed too.
  EXPECT_EQ(plat::FindFilesWithExtension(folder, ".TXT"), (std::vector<std::string>{"a.txt", "b.TXT", "dir.txt"}));
  EXPECT_TRUE(plat::FindFilesWithExtension(dir.file("missing"), ".txt").empty());
  // Nothing here matches Tracker, so the path comes back as it was asked for, joined to the root,
  // and not empty.
  EXPECT_EQ(plat::ResolveNoCase(root.string(), "Tracker/GPS"), (root / "Tracker/GPS").string());
}
