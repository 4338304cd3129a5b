#include "AgpsDownload.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "DeviceModel.h"
#include "DeviceOptions.h"
#include "kyIdle.h"
#include "platHttp.h"

const char* const kAgpsFtpFileName = "MTK7d.EPO";
const char* const kAgpsHttpFilePath = "/ftp_folder/AGPS/MTK7d.BIN";

namespace {

struct Sink {
  FILE* file = nullptr;
  long written = 0;
};

size_t WriteToSink(char* data, size_t size, size_t count, void* user)
{
  Sink* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  if (sink->written + long(bytes) > kAgpsMaxDownload)
    return 0;  // aborts the transfer
  if (std::fwrite(data, 1, bytes, sink->file) != bytes)
    return 0;
  sink->written += long(bytes);
  return bytes;
}

// A new file only: a name that exists (a planted link included) is refused.
FILE* CreateNew(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return nullptr;
  FILE* f = ::fdopen(fd, "wb");
  if (!f)
    ::close(fd);
  return f;
}

// Runs one prepared transfer into a new local file; the transfer's own
// result goes to result when given.
bool Transfer(CURL* curl, const std::string& localPath, CURLcode* result = nullptr)
{
  Sink sink;
  sink.file = CreateNew(localPath);
  if (!sink.file)
    return false;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE, kAgpsMaxDownload);
  const CURLcode code = plat::HttpPerform(curl, kyIdle);
  if (result)
    *result = code;
  const bool closed = std::fclose(sink.file) == 0;
  if (code != CURLE_OK || !closed) {
    std::remove(localPath.c_str());
    return false;
  }
  return true;
}

std::string JoinFolder(const std::string& folderUrl, const char* name)
{
  if (!folderUrl.empty() && folderUrl.back() == '/')
    return folderUrl + name;
  return folderUrl + "/" + name;
}

}  // namespace

void SetAgpsOptions(const AgpsOptions_I* options) { deviceOptionHooks().agps = options; }

const AgpsOptions_I& GetAgpsOptions() { return *deviceOptionHooks().agps.Get(); }

const char* const kAgpsNoSecureLogin =
    "The AGPS FTP server offers no secure login (TLS); the password was not sent.";

bool AgpsFetchFtp(const std::string& folderUrl, const std::string& user, const std::string& password,
                  const std::string& localPath, std::string* message)
{
  CURL* curl = plat::HttpNewHandle("ftp,ftps");
  if (!curl)
    return false;
  const std::string url = JoinFolder(folderUrl, kAgpsFtpFileName);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The account goes in its own options, never into a URL that might be shown.
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  // A password goes only over TLS; an anonymous login may go without.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(password.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");  // active mode, on the control connection's address
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  CURLcode code = CURLE_OK;
  const bool ok = Transfer(curl, localPath, &code);
  curl_easy_cleanup(curl);
  if (!ok && code == CURLE_USE_SSL_FAILED && message)
    *message = kAgpsNoSecureLogin;
  return ok;
}

bool AgpsFetchHttp(const std::string& url, const std::string& localPath)
{
  CURL* curl = plat::HttpNewHandle("http,https");
  if (!curl)
    return false;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The data file may have moved; its server's own redirects are followed.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  const bool ok = Transfer(curl, localPath);
  curl_easy_cleanup(curl);
  return ok;
}

bool AgpsFetchForVendor(int vendorType, const std::string& localPath, std::string* message)
{
  const AgpsOptions_I& options = GetAgpsOptions();
  switch (vendorType) {
  case VENDOR_ZEV:
  case VENDOR_BELKONA:
    return AgpsFetchFtp(options.GetAgpsFtpUrl(), options.GetAgpsFtpUser(), options.GetAgpsFtpPassword(), localPath,
                        message);
  case VENDOR_VYN: {
    std::string base = options.GetAgpsHttpUrl();
    while (!base.empty() && base.back() == '/')
      base.pop_back();
    return AgpsFetchHttp(base + kAgpsHttpFilePath, localPath);
  }
  default:
    return false;
  }
}
