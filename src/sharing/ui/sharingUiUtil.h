// Small helpers of the sharing windows: texts with names put in by
// substitution (a translated text is never used as a format), the message
// boxes, and the sign-in dialogs behind a seam the tests can script.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "kyWStr.h"

class QLabel;
class QPushButton;
class QWidget;

// Each "%s" or "%d" of the text, in turn, takes the next argument; "%%" is
// a single "%". Arguments are never read as formats themselves.
QString uiSubst(const QString& text, const QStringList& args);
// The product name put into the texts.
inline QString uiProductName() { return QStringLiteral("Mirelta"); }

// A wizard page's label (plain text, bold on request) and push button (never
// the default one), with their control ids.
QLabel* uiPageLabel(QWidget* parent, int id, bool bold);
QPushButton* uiPageButton(QWidget* parent, int id);

// A message box through the user interface in use (AppMessageBox).
int uiMessage(const QString& text, unsigned type);

// The sign-in dialogs, run modally; they answer IDOK after storing the new
// account and making it the active one. Tests put in their own.
using SignInRunner_T = std::function<int(QWidget* parent)>;
SignInRunner_T& uploadFlickrSignIn();
SignInRunner_T& uploadLocrSignIn();
