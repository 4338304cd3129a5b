// Another file of the library: repeats three of those names.
#include "CLoggerProtocol.h"

/* OnZev, Reply and kBody in a comment
   are no definitions. */
#define MACRO_TEXT "namespace { void Reply(); }"

namespace {
const char* kText = "void kBody() {";

struct Probe {
  int Count() const { return 1; }  // a member of the same name: fine
};

enum Phase : int {
  kAsk,
  kIdle,
};

}  // namespace

namespace device {
int Shared(int n);  // declared, not file-local
namespace {

void OnZev(CLoggerProtocol& e) { e.Done(); }

}  // namespace
}  // namespace device

template <typename T>
static T Ready(T n)
{
  return n;
}
#undef MACRO_TEXT
