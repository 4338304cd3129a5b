// Texts of the windows, from the string tables through LoadResString, in the
// interface language with English where that language has none.
#pragma once

#include <QString>

#include "kyWStr.h"

// The text up to its first line feed (a command's status prompt); "" when
// the tables do not have the id.
QString uiLoadString(unsigned id);
kyWStr_C uiLoadKyString(unsigned id);
// The part after the first line feed (a command's tooltip).
QString uiLoadTip(unsigned id);

// The text of the id with its printf-style conversions filled in.
template <typename... A>
QString uiFormatString(unsigned id, const A&... args)
{
  kyWStr_C s;
  s.Format(uiLoadKyString(id).GetBuffer(), args...);
  return QString::fromUtf16(s.GetBuffer(), s.GetLength());
}

// Qt's own texts (message-box buttons, the file dialog) follow the system's
// language, as the platform's own dialogs do: loads Qt's translation for the
// locale of LC_ALL, LC_MESSAGES or LANG, replacing one loaded before. False
// when there is none for it ("C", "POSIX", unset, or no such file), and Qt
// then speaks English.
bool uiInstallQtTranslation();
