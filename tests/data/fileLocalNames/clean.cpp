// A third file whose names are its own.
#include "CLoggerProtocol.h"

namespace {
enum class Stage { kIdle };  // scoped: its enumerators are not file-wide
struct Reply;                // a declaration defines nothing
auto OnProbe = [](int n) { return n + 1; };
}  // namespace

int Reply2(int n) { return OnProbe(n); }
