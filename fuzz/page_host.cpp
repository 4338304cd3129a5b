// The built-in page host's answer to whatever a client sends: it never
// crashes, always answers HTTP, and never holds more than five pages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GMapPageHost.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static GMapPageHost host;
  std::string request(reinterpret_cast<const char*>(data), size);
  // "/~/" in a seed stands for the host's own secret, so inputs reach past the check.
  const size_t mark = request.find("/~/");
  if (mark != std::string::npos)
    request.replace(mark + 1, 1, host.Secret());
  const std::string reply = host.HandleRequest(request);
  Check(reply.rfind("HTTP/1.1 ", 0) == 0);
  Check(host.PageCount() <= GMapPageHost::kKeptPages);
  std::map<std::string, std::string> fields;
  GMapPageHost::ParseMultipart(request, "b", &fields);
  return 0;
}
