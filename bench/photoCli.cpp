// Command-line driver for bench/compare_photo.sh: the geotag run as a whole
// process, timed beside gpscorrelate and exiftool -geotag doing the same work
// on copies of the same photos. Not a program feature.
//
//   photocli setup DIR N       DIR/project: a project with a 10,000-point
//                              track (copy it to DIR/ws/track before a run);
//                              DIR/track.gpx: that track; DIR/photos: N photos
//                              of 4000 x 3000 with EXIF thumbnails and shot
//                              times along the track
//   photocli geotag DIR FOLDER inprocess|exiftool [each]
//                              opens that project, adds the folder's photos,
//                              matches them and writes the position into
//                              every file; fails unless all were written.
//                              As the geotag run: the new files are synced
//                              together before they replace their photos
//                              (plat::SaveBatch); "each": each photo synced
//                              before its rename and its folder after
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchPhotos.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "platExif.h"
#include "platImage.h"
#include "platSaveFile.h"
#include "qelExportDrivers.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTrackPoints = 10000;
constexpr int64_t kStart = 1342256733;  // 2012-07-14 09:05:33 UTC
const char16_t* kProjectName = u"bench";
const char16_t* kSavedName = u"track";

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

int Fail(const char* what)
{
  std::fprintf(stderr, "photocli: %s\n", what);
  return 1;
}

struct Document : prjDocument_I {
  bool IsModified() const override { return true; }
  void SetModifiedFlag(bool) override {}
};

void UseWorkspace(CProjectMgr& mgr, Document& doc, const std::string& dir)
{
  mgr.SetDocument(&doc);
  fs::create_directories(dir + "/app/icon");
  fs::create_directories(dir + "/ws");
  mgr.SetWorkspaceFolder(W(dir + "/ws").c_str());
  mgr.SetAppFolder(W(dir + "/app").c_str());
  photoSetPrjMgr(&mgr);
}

int Setup(const std::string& dir, int count)
{
  Document doc;
  CProjectMgr mgr;
  UseWorkspace(mgr, doc, dir);
  kyWStr_C name(kProjectName);
  int code = -1;
  mgr.CreateNewProject(name, code, true);
  qelProj_C* proj = mgr.GetActiveProj();
  if (!proj)
    return Fail("cannot create the project");
  qelLine_C* line = AddBenchTrack(proj, kTrackPoints, kStart);
  kyPtrList_C lines;
  lines.AddTail(line);
  if (!qelProj_ExportGpx(proj, W(dir + "/track.gpx").c_str(), &lines, 0))
    return Fail("cannot write the GPX file");
  if (mgr.i_SaveDB() != PRJ_OK)
    return Fail("cannot save the project");
  // Closing a project deletes its working folder: the saved one is kept
  // aside as DIR/project, which each run gets a copy of as DIR/ws/track.
  std::error_code ec;
  fs::remove_all(dir + "/project", ec);
  fs::copy(dir + "/ws/bench", dir + "/project", fs::copy_options::recursive, ec);
  fs::remove(dir + "/project/.mirelta.lock", ec);
  mgr.CloseActiveProject();

  const std::vector<uint8_t> picture = Jpeg(4000, 3000);
  const std::vector<uint8_t> thumb = Jpeg(160, 120);
  const std::string photos = dir + "/photos";
  fs::remove_all(photos);
  fs::create_directories(photos);
  for (int i = 0; i < count; ++i) {
    plat::ExifBlock block;
    const std::string date = ExifDate(kStart + int64_t(i) * kTrackPoints / count);
    block.Set(plat::ExifIfd::Exif, 36867, plat::kExifAscii, uint32_t(date.size() + 1), date.c_str(),
              date.size() + 1);
    block.thumbnail = thumb;
    std::vector<uint8_t> out;
    plat::WriteExif(picture.data(), picture.size(), block, out);
    char file[32];
    std::snprintf(file, sizeof file, "/IMG_%04d.JPG", i);
    if (!plat::SaveFileBytes(photos + file, out.data(), out.size(), false))
      return Fail("cannot write a photo");
  }
  std::printf("%d photos of %zu bytes\n", count, picture.size());
  return 0;
}

int Geotag(const std::string& dir, const std::string& folder, bool exiftool, bool syncEach)
{
  Document doc;
  CProjectMgr mgr;
  UseWorkspace(mgr, doc, dir);
  int code = -1;
  if (!mgr.OpenProject(kSavedName, code))
    return Fail("cannot open the project");
  int written = 0, count = 0;
  {
    CPhotoManager lib;
    lib.AddPhotosFromFolder(W(folder).c_str(), false, nullptr, nullptr);
    lib.AutoBind();
    std::unique_ptr<plat::SaveBatch> batch;
    if (!syncEach)
      batch = std::make_unique<plat::SaveBatch>();
    for (CPhoto* p = lib.GetFirstPhoto(); p; p = p->m_pNext, ++count) {
      auto write = [p, exiftool] { return exiftool ? p->WriteGpsExifTool() : p->WriteGpsGdiplus(); };
      if (!batch)
        written += write();
      else
        batch->Add(kyWcsToUtf8(p->m_strOrgPath.GetBuffer()), write, [&written](bool ok) { written += ok; });
    }
    batch.reset();  // the last photos take their places
  }
  mgr.CloseActiveProject();
  std::printf("%d of %d written\n", written, count);
  return written == count && count > 0 ? 0 : 1;
}

int Usage()
{
  std::fprintf(stderr, "usage: photocli setup DIR N | geotag DIR FOLDER inprocess|exiftool [each]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return Usage();
  const std::string cmd = argv[1];
  if (cmd == "setup" && argc == 4)
    return Setup(argv[2], std::atoi(argv[3]));
  if (cmd == "geotag" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "each")) &&
      (std::string(argv[4]) == "inprocess" || std::string(argv[4]) == "exiftool"))
    return Geotag(argv[2], argv[3], std::string(argv[4]) == "exiftool", argc == 6);
  return Usage();
}
