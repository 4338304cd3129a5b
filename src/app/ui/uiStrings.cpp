#include "uiStrings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <map>

#include "optStore.h"
#include "resStrings.h"
#include "uiUtil.h"

QString uiLoadString(unsigned id)
{
  kyWStr_C prompt;
  LoadResString(id, prompt);
  return uiQStr(prompt);
}

kyWStr_C uiLoadKyString(unsigned id)
{
  kyWStr_C prompt;
  LoadResString(id, prompt);
  return prompt;
}

QString uiLoadTip(unsigned id)
{
  kyWStr_C tip;
  LoadResStringTip(id, tip);
  return uiQStr(tip);
}

namespace {
// The language Qt's own texts are in.
kyLangId g_uiQtTextLanguage = kLangEnglishUS;

// The standard buttons' texts as Qt gives them, by button.
typedef std::map<int, QString> ButtonTexts_T;
// Without a translation, and with the one loaded.
ButtonTexts_T g_englishButtons;
ButtonTexts_T g_qtButtons;

ButtonTexts_T StandardButtonTexts()
{
  ButtonTexts_T texts;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return texts;
  QDialogButtonBox box;
  for (int b = QDialogButtonBox::FirstButton; b <= QDialogButtonBox::LastButton; b <<= 1)
    if (QPushButton* button = box.addButton(static_cast<QDialogButtonBox::StandardButton>(b)))
      texts[b] = button->text();
  return texts;
}
}  // namespace

bool uiQtTranslatesButton(int standardButton)
{
  const auto english = g_englishButtons.find(standardButton);
  const auto loaded = g_qtButtons.find(standardButton);
  return english != g_englishButtons.end() && loaded != g_qtButtons.end() && loaded->second != english->second;
}

kyLangId uiQtTextLanguage()
{
  return g_uiQtTextLanguage;
}

bool uiInstallQtTranslation(kyLangId lang)
{
  static QPointer<QTranslator> installed;
  if (lang == 0) {
    lang = optGetDisplayLanguage();
    if (lang == 0)
      lang = GetUserDefaultUILanguage();
  }
  // Qt speaks the language the program's texts are in: a system language
  // without a table of the program's (Danish) gives English windows, whose
  // buttons and file dialog must not be Danish.
  lang = StringTableLanguage(lang);
  g_uiQtTextLanguage = kLangEnglishUS;
  g_qtButtons.clear();
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  if (!QCoreApplication::instance())
    return false;
  // "zh_tw" names the locale "zh_TW".
  QString name = QString::fromLatin1(LangTagOf(lang));
  const qsizetype sep = name.indexOf(QLatin1Char('_'));
  if (sep > 0)
    name = name.left(sep) + QLatin1Char('_') + name.mid(sep + 1).toUpper();
  const QLocale locale(name);
  if (name.isEmpty() || locale.language() == QLocale::C)
    return false;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  // A translation may lack some of the buttons' texts (Debian's Slovak has
  // the file dialog's words but not Yes, No or Cancel): each text is told
  // by whether the translation changes Qt's English one.
  if (g_englishButtons.empty())
    g_englishButtons = StandardButtonTexts();
  QCoreApplication::installTranslator(translator);
  installed = translator;
  g_uiQtTextLanguage = lang;
  g_qtButtons = StandardButtonTexts();
  return true;
}
