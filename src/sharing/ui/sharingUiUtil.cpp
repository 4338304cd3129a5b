/*
 * Fills placeholders in texts, shows message boxes, makes labels and buttons, and holds the two
 * sign-in runners. Each runner is a function-local static handed out by reference, so assigning
 * through that reference replaces the sign-in for later callers too.
 */
#include "sharingUiUtil.h"

#include <QLabel>
#include <QPushButton>

#include "CFlickrAuthDlg.h"
#include "CLocrAuthDlg.h"
#include "appUi.h"
#include "uiCtl.h"
#include "uiUtil.h"

// One pass from left to right: an appended argument is not scanned again, so a "%s" inside a name
// stays text. With the single argument "A", "%s of %d" gives "A of ", as a placeholder without an
// argument vanishes. Any other '%' is copied as it stands.
QString uiSubst(const QString& text, const QStringList& args)
{
  QString out;
  int next = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'%' && i + 1 < text.size()) {
      const QChar k = text[i + 1];
      if (k == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if (k == u's' || k == u'd') {
        if (next < args.size())
          out += args[next];
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

int uiMessage(const QString& text, unsigned type)
{
  return AppMessageBox(uiKyStr(text).GetBuffer(), type);
}

SignInRunner_T& uploadFlickrSignIn()
{
  static SignInRunner_T runner = [](QWidget* parent) {
    CFlickrAuthDlg dlg(parent);
    return dlg.exec();
  };
  return runner;
}

SignInRunner_T& uploadLocrSignIn()
{
  static SignInRunner_T runner = [](QWidget* parent) {
    CLocrAuthDlg dlg(parent);
    return dlg.exec();
  };
  return runner;
}

QLabel* uiPageLabel(QWidget* parent, int id, bool bold)
{
  auto* label = uiMakeCtl<QLabel>(parent, id);
  label->setTextFormat(Qt::PlainText);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

QPushButton* uiPageButton(QWidget* parent, int id)
{
  auto* b = uiMakeCtl<QPushButton>(parent, id);
  b->setAutoDefault(false);
  return b;
}
