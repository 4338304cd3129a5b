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
  const std::string request(reinterpret_cast<const char*>(data), size);
  const std::string reply = host.HandleRequest(request);
  Check(reply.rfind("HTTP/1.1 ", 0) == 0);
  Check(host.PageCount() <= GMapPageHost::kKeptPages);
  std::map<std::string, std::string> fields;
  GMapPageHost::ParseMultipart(request, "b", &fields);
  return 0;
}
