// A library file with its own file-local names.
#include "CLoggerProtocol.h"

namespace {

enum State { kIdle = 0, kBody = 1 };

void OnZev(CLoggerProtocol& e)
{
  static int seen = 0;  // a local: nobody else's concern
  ++seen;
  e.Done();
}

struct Reply {
  int Count() const;  // a member
};

}  // namespace

static bool Ready(int n) { return n > 0; }

namespace device {
int Shared(int n) { return n; }  // named namespace: the linker's concern
}  // namespace device
