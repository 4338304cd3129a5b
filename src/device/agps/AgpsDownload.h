// Fetching the EPO data file from the AGPS servers, and where those servers
// are. The addresses and the FTP account are options of the application; the
// device code reads them through AgpsOptions_I, whose source the application
// installs (the methods' own values are the built-in ones). The FTP password is a secret: the
// application backs it with its protected store, and it never reaches a trace
// or a plain file here.
#pragma once

#include <string>

class AgpsOptions_I {
public:
  virtual ~AgpsOptions_I() = default;
  // The FTP folder that holds "MTK7d.EPO" (loggers of vendor types 3 and 17).
  virtual std::string GetAgpsFtpUrl() const { return "ftp://agps.zevgps.example/"; }
  virtual std::string GetAgpsFtpUser() const { return "zev0001"; }
  // No default ships with the program: the account's password is configured.
  virtual std::string GetAgpsFtpPassword() const { return ""; }
  // The web server whose "/ftp_folder/AGPS/MTK7d.BIN" serves vendor type 5.
  virtual std::string GetAgpsHttpUrl() const { return "https://www.vyngps.example"; }
};

// The source is the entry DeviceOptionHooks_S::agps; not owned. The process
// stops when none is installed.
void SetAgpsOptions(const AgpsOptions_I* options);
const AgpsOptions_I& GetAgpsOptions();

// The remote names of the data file.
extern const char* const kAgpsFtpFileName;   // "MTK7d.EPO"
extern const char* const kAgpsHttpFilePath;  // "/ftp_folder/AGPS/MTK7d.BIN"

// Largest file accepted from a server; anything bigger is not EPO data.
constexpr long kAgpsMaxDownload = 1 << 20;

// What a fetch reports when the FTP server cannot take the password over TLS.
extern const char* const kAgpsNoSecureLogin;

// Fetches the file over FTP (active mode; with a password only over explicit
// TLS, an empty password's login also in clear when the server offers no
// TLS) or HTTP(S), TLS verification on, into localPath, which must not exist
// yet. False on any failure; a partial file is removed. A failure the user
// can act on is described in message, when given.
bool AgpsFetchFtp(const std::string& folderUrl, const std::string& user, const std::string& password,
                  const std::string& localPath, std::string* message = nullptr);
bool AgpsFetchHttp(const std::string& url, const std::string& localPath);

// Fetches the data file for a connection's vendor type with the installed
// options: FTP for 3 and 17, the web server for 5. Other vendor types fetch
// nothing and give false.
bool AgpsFetchForVendor(int vendorType, const std::string& localPath, std::string* message = nullptr);
