#include "CHtmlEditCtrl2.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QWebEngineScript>

namespace {

// The commands the editing family passes on, by their platform ids.
const char* CommandName(int id)
{
  switch (id) {
    case 15: return "copy";
    case 16: return "cut";
    case 26: return "paste";
    case 52: return "bold";
    case 56: return "italic";
    case 63: return "underline";
    case 31: return "selectAll";
    case 55: return "foreColor";
    case 51: return "backColor";
    case 2279: return "insertHTML";
    default: return nullptr;
  }
}

}  // namespace

CHtmlEditCtrl2::CHtmlEditCtrl2(QWidget* parent) : CIeWebBrowser(parent) {}

bool CHtmlEditCtrl2::GetDHtmlDocument() { return m_bLoaded; }

bool CHtmlEditCtrl2::SetDesignMode(bool on)
{
  if (!GetDHtmlDocument())
    return false;
  QPointer<CWebBrowser2> self(this);
  page()->runJavaScript(QStringLiteral("document.designMode = '%1'; document.designMode").arg(on ? "on" : "off"),
                        QWebEngineScript::ApplicationWorld, [self](const QVariant& v) {
                          if (self && !self->IsClosing())
                            static_cast<CHtmlEditCtrl2*>(self.data())->m_lastDesignMode = v.toString();
                        });
  return true;
}

bool CHtmlEditCtrl2::SetDocumentHTML(const QString& html)
{
  if (!GetDHtmlDocument())
    return false;
  page()->setHtml(html, page()->url());
  return true;
}

bool CHtmlEditCtrl2::ExecCommand(int id, const QString& value)
{
  const char* name = CommandName(id);
  if (!GetDHtmlDocument() || !name)
    return false;
  if (id == 15 || id == 16)
    return CopySelectionToClipboard(id == 16);
  QString quoted = value;
  quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
  page()->runJavaScript(QStringLiteral("document.execCommand('%1', false, '%2')").arg(QLatin1String(name), quoted),
                        QWebEngineScript::ApplicationWorld);
  return true;
}

bool CHtmlEditCtrl2::CopySelectionToClipboard(bool cut)
{
  if (!GetDHtmlDocument())
    return false;
  const QString script = QStringLiteral(
      "(function(){ var s = window.getSelection(); if (!s || !s.rangeCount) return ['', ''];"
      " var d = document.createElement('div'); d.appendChild(s.getRangeAt(0).cloneContents());"
      " var r = [d.innerHTML, s.toString()]; if (%1) s.deleteFromDocument(); return r; })()")
                             .arg(cut ? "true" : "false");
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [](const QVariant& v) {
    const QVariantList parts = v.toList();
    if (parts.size() != 2 || (parts[0].toString().isEmpty() && parts[1].toString().isEmpty()))
      return;
    auto* data = new QMimeData;
    data->setHtml(parts[0].toString());
    data->setText(parts[1].toString());
    QApplication::clipboard()->setMimeData(data);
  });
  return true;
}
