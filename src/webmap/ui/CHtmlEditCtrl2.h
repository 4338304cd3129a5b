// CHtmlEditCtrl2: a browser control (engine-1 rules) that can treat its
// loaded page as an editable HTML document: design mode, replacing the
// document, and a few editing commands. It works through script in the
// application world, so it also acts on pages shown with scripts off. The
// document counts as available once a page has loaded.
#pragma once

#include <QString>

#include "CWebBrowser2.h"

class CHtmlEditCtrl2 : public CIeWebBrowser {
public:
  explicit CHtmlEditCtrl2(QWidget* parent);

  // True once a page has loaded (the document references are then kept).
  bool GetDHtmlDocument();
  bool SetDesignMode(bool on);
  // Replaces the document with the text; false without a document.
  bool SetDocumentHTML(const QString& html);
  // The editing commands the program knows (15 copy, 16 cut, 2233 block
  // formats are not among them; see the .cpp); false without a document or
  // for an unknown id.
  bool ExecCommand(int id, const QString& value = QString());
  // Copies (or cuts) the selection: the page's own command first, the
  // selection's HTML and text on the clipboard when that fails.
  bool CopySelectionToClipboard(bool cut);
  // The last design mode the page reported ("on"/"off"); for the tests.
  QString LastDesignMode() const { return m_lastDesignMode; }

  // Its pages send no commands: a "cmd" address is simply stopped.
  bool OnPageCommand(const kyWChar*, bool* cancel) override
  {
    *cancel = true;
    return false;
  }
};

// The info form's browser: the control under a name of its own.
class CMyHtmlEditCtrl : public CHtmlEditCtrl2 {
public:
  using CHtmlEditCtrl2::CHtmlEditCtrl2;
};
