// How the project code shows a message box. The application implements it
// with its windows; tests put in a recorder. Texts arrive complete: names are
// put into them by substitution before the call, never by using a text as a
// format.
#pragma once

#include "kyMem.h"

class prjMessageUI_I {
public:
  virtual ~prjMessageUI_I() = default;
  // A message box with the text and an OK button; returns when it is closed.
  virtual void ShowMessage(const kyWChar* text) = 0;
};
