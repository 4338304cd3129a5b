// Texts of the windows, from the string tables through LoadResString, in the
// interface language with English where that language has none.
#pragma once

#include <QString>

#include "kyWStr.h"
#include "resStrings.h"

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

// Qt's own texts (message-box buttons, the file dialog) in the program's
// interface language, so that a window never mixes two languages: loads Qt's
// translation for the language whose table the program reads for it (0: the
// stored language, or the system's when none is stored yet), replacing one
// loaded before. False when Qt has none for it, and Qt then speaks English.
bool uiInstallQtTranslation(kyLangId lang = 0);
// The language of Qt's own texts: the one whose translation was loaded last,
// US English when none was.
kyLangId uiQtTextLanguage();
// Whether the translation loaded last gives the text of a standard button
// (a QDialogButtonBox::StandardButton) rather than Qt's English; false when
// none is loaded. Where it lacks a text, the program's tables give the word.
bool uiQtTranslatesButton(int standardButton);
