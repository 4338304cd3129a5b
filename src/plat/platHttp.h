// Transfers over libcurl: stands in for WinINet, the URL moniker and
// libxml2's plain HTTP client. One global initialisation; every handle made
// here verifies the peer's certificate and host name, takes its trusted
// authorities from a bundle file when one is named (else the system store),
// gives up when no connection is made within the connect limit or fewer than
// one byte a second arrive for the stall limit, and runs through the multi
// interface so that the caller's idle function runs about every 50 ms while it
// waits (the callers pass the application's event pump, as the device waits
// do).
// Redirects are not followed unless a caller asks for them. Nothing here
// logs a URL, a header or a body.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace plat {

// Limits of every transfer started from now on (seconds). Tests shorten them.
constexpr long kHttpConnectTimeoutS = 30;
constexpr long kHttpStallTimeS = 60;
void SetHttpTimeouts(long connectS, long stallS);

// A new easy handle for the given protocols ("http,https", "ftp,ftps"), with
// the verification and limits above; caBundle names a PEM file of trusted
// authorities, empty for the system store. Null when libcurl gives none.
CURL* HttpNewHandle(const char* protocols, const std::string& caBundle = std::string());

// Collects a reply in memory, refusing more than cap bytes: the transfer then
// fails. Install with HttpSetMemorySink; the sink must outlive the transfer.
struct HttpMemorySink {
  std::string* body = nullptr;
  size_t cap = 0;
};
void HttpSetMemorySink(CURL* curl, HttpMemorySink& sink);

// Runs a prepared transfer to its end, calling idle (never null) about every
// 50 ms while it waits.
CURLcode HttpPerform(CURL* curl, void (*idle)());

}  // namespace plat
