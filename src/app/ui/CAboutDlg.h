// The About box (dialog 100) and a start-up splash window.
//
// The About box shows the product picture, the version and build date, a
// notice line and "All rights reserved.", and, when the installation's
// branding key says so, a logo, a company name and a company web address.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // The texts in the interface language and the branding values.
  void OnInitDialog();

private:
  QLabel* m_picture;
  QLabel* m_logo;
  QLabel* m_company;
  QPushButton* m_url;
  QLabel* m_version;
  QLabel* m_buildDate;
  QLabel* m_notice;
  QLabel* m_rights;
  QPushButton* m_ok;
};

// Runs the About box modally (answered from the script in a scripted run).
void ShowAboutBox();

// A borderless window with a picture and one line of status text, centred in
// the work area of the screen of its parent. Nothing shows it yet; a start-up
// screen can.
class CInitSplashScreenWnd : public QWidget {
public:
  CInitSplashScreenWnd(QWidget* parent, const QPixmap& picture);

  // A null text counts as empty; the window repaints only when it changes.
  void SetStatusText(const QString& text);
  QString GetStatusText() const { return m_status; }
  // The status text as it is drawn (with an ellipsis when it is too long).
  QString DisplayedText() const;
  int GetRepaintCount() const { return m_repaints; }
  // Hides and destroys the window.
  void Destroy();

protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QRect i_TextRect() const;

  QPixmap m_picture;
  QString m_status;
  int m_repaints = 0;
};
