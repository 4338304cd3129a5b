// The project's document for tests: it only remembers the modified flag.
#pragma once

#include "prjServices.h"

namespace testenv {

class DocStandIn : public prjDocument_I {
public:
  bool IsModified() const override { return modified; }
  void SetModifiedFlag(bool m) override { modified = m; }
  bool modified = false;
};

}  // namespace testenv
