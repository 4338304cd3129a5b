#include "uiStrings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdlib>
#include <string>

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

bool uiInstallQtTranslation()
{
  static QPointer<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  std::string name;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  // "ll_CC.codeset@modifier": language and country only.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX" || !QCoreApplication::instance())
    return false;
  const QLocale locale(QString::fromStdString(name));
  if (locale.language() == QLocale::C)
    return false;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}
