#include "uiStrings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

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
}  // namespace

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
  QCoreApplication::installTranslator(translator);
  installed = translator;
  g_uiQtTextLanguage = lang;
  return true;
}
