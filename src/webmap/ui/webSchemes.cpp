/*
 * Answers a profile's requests for two custom schemes: one is refused outright, the other streams
 * a local file once its path passes webMediaPathAllowed. That check resolves the path, then
 * accepts a known photo or a file below one of two folders.
 */
#include "webSchemes.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <filesystem>
#include <set>

#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "kyUnicode.h"

namespace {

class CmdSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

class MediaSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override
  {
    // path() returns the percent-decoded path, so the check, the open and the type lookup all use
    // the same string.
    const QString path = job->requestUrl().path();
    if (!webMediaPathAllowed(path.toStdString())) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    // The job reads the device after this method has returned, so the file is made a child of the
    // job and lives as long as it does.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(path).name().toUtf8(), file);
  }
};

bool Under(const std::filesystem::path& file, const std::string& folder)
{
  if (folder.empty())
    return false;
  std::error_code ec;
  const auto root = std::filesystem::weakly_canonical(folder, ec);
  if (ec)
    return false;
  // Compares whole path components, not text prefixes. With root /p/tmp, /p/tmp/a.jpg gives a.jpg
  // and passes, while /p/tmpx/a.jpg gives ../tmpx/a.jpg and is refused.
  const auto rel = file.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

bool webMediaPathAllowed(const std::string& path)
{
  std::error_code ec;
  const auto file = std::filesystem::weakly_canonical(path, ec);
  // A missing file or a folder stops here, so the handler reports it as denied, not as not found.
  if (ec || !std::filesystem::is_regular_file(file, ec))
    return false;
  CPhotoManager& photos = CPhotoManager::g_PhotoMgr();
  // A photo of the project, by the very path it was added with (the slide
  // show's picture), wherever the user keeps it.
  if (photos.FindPhoto(kyUtf8ToWcs(path.c_str()).c_str()))
    return true;
  const std::string temp = kyWcsToUtf8(photos.GetTempFolder().GetBuffer());
  const std::string project = kyWcsToUtf8(CProjectMgr::g_PrjMgr().GetActivePrjFolder().GetBuffer());
  return Under(file, temp) || Under(file, project);
}

void webInstallSchemeHandlers(QWebEngineProfile* profile)
{
  static std::set<QWebEngineProfile*> done;
  if (!profile || done.count(profile))
    return;
  done.insert(profile);
  profile->installUrlSchemeHandler("cmd", new CmdSchemeHandler(profile));
  profile->installUrlSchemeHandler("mirelta-media", new MediaSchemeHandler(profile));
}
