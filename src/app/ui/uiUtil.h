// Small helpers every window of the program uses: control ids as object
// names, and conversions between the program's wide strings and Qt's.
#pragma once

#include <QObject>
#include <QString>

#include "kyWStr.h"

// Control ids become object names ("ctl_1138"), dialog ids "dlg_170", so
// tests and scripts find a control by the id the program knows it by.
inline QString uiCtlName(int id) { return QStringLiteral("ctl_%1").arg(id); }
inline QString uiDlgName(int id) { return QStringLiteral("dlg_%1").arg(id); }
inline void uiSetCtlId(QObject* o, int id) { o->setObjectName(uiCtlName(id)); }
inline void uiSetDlgId(QObject* o, int id) { o->setObjectName(uiDlgName(id)); }
// The control of type W with the id among the parent's children, or null.
template <typename W>
W* uiFindCtl(const QObject* parent, int id)
{
  return parent->findChild<W*>(uiCtlName(id));
}

// NULL counts as "".
inline QString uiQStr(const kyWChar* s)
{
  return s ? QString::fromUtf16(s) : QString();
}
inline QString uiQStr(const kyWStr_C& s) { return QString::fromUtf16(s.GetBuffer(), s.GetLength()); }

inline kyWStr_C uiKyStr(const QString& s)
{
  kyWStr_C out;
  out.AssignN(reinterpret_cast<const kyWChar*>(s.utf16()), static_cast<int>(s.size()));
  return out;
}
