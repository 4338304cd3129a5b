// The program's skin on the whole application while in scope, the plain look
// again after: for tests of how a widget looks in it.
#pragma once

#include <QApplication>
#include <QFile>

class SkinScope_C {
public:
  SkinScope_C()
  {
    QFile skin(QStringLiteral(MIRELTA_SOURCE_DATA_DIR "/skin/ZEV_BlackDiamond.qss"));
    m_loaded = skin.open(QIODevice::ReadOnly);
    if (m_loaded)
      qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
  }
  ~SkinScope_C() { qApp->setStyleSheet(QString()); }
  SkinScope_C(const SkinScope_C&) = delete;
  SkinScope_C& operator=(const SkinScope_C&) = delete;
  bool Loaded() const { return m_loaded; }

private:
  bool m_loaded = false;
};
