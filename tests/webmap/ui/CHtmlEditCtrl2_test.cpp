// The HTML edit control on its own: nothing before a page, the commands'
// status as the document reports it, editing commands by their platform
// ids and through the editing family, and the document reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "CHtmlEditCtrl2.h"
#include "webUiTestUtil.h"

using webuitest::Eval;

namespace {

// Loads the text as the document and waits for the status of its commands.
bool LoadEditable(CHtmlEditCtrl2& ctrl, const QString& body)
{
  const int before = ctrl.StatusRefreshes();
  ctrl.page()->setHtml("<html><head><title>Edit</title></head><body>" + body + "</body></html>",
                       QUrl("file:///edit.htm"));
  return uitest::PumpUntil([&] { return ctrl.GetDHtmlDocument() && ctrl.StatusRefreshes() > before; });
}

// Runs op and waits for the status refresh that follows it.
template <typename Op>
bool AndRefreshed(CHtmlEditCtrl2& ctrl, Op op)
{
  const int before = ctrl.StatusRefreshes();
  if (!op())
    return false;
  return uitest::PumpUntil([&] { return ctrl.StatusRefreshes() > before; });
}

}  // namespace

TEST(HtmlEditCtrl, WithoutADocumentEverythingFails)
{
  CHtmlEditCtrl2 ctrl(nullptr);
  EXPECT_FALSE(ctrl.GetDHtmlDocument());
  EXPECT_FALSE(ctrl.SetDesignMode(true));
  EXPECT_FALSE(ctrl.SetDocumentHTML("<p>x</p>"));
  EXPECT_FALSE(ctrl.ExecCommand(52));
  EXPECT_EQ(ctrl.QueryStatus(52), 0);
  EXPECT_FALSE(ctrl.Bold());
  EXPECT_FALSE(ctrl.CopySelectionToClipboard(false));
}

TEST(HtmlEditCtrl, StatusAndEditingFollowTheDocument)
{
  CHtmlEditCtrl2 ctrl(nullptr);
  ctrl.resize(400, 300);
  ASSERT_TRUE(LoadEditable(ctrl, "<p id='p'>plain words</p><img src='a.png'><img src='b.png'><img src='a.png'>"));
  // Not editable: bold is known but not enabled, so the family refuses it.
  EXPECT_EQ(ctrl.QueryStatus(52) & CHtmlEditCtrl2::kCmdSupported, CHtmlEditCtrl2::kCmdSupported);
  EXPECT_EQ(ctrl.QueryStatus(52) & CHtmlEditCtrl2::kCmdEnabled, 0);
  EXPECT_FALSE(ctrl.Bold());
  EXPECT_EQ(ctrl.QueryStatus(12345), 0);
  EXPECT_FALSE(ctrl.ExecCommand(12345));
  EXPECT_EQ(ctrl.GetImageSources(), QStringList({"a.png", "b.png", "a.png"}));
  EXPECT_EQ(ctrl.GetCharset(), "UTF-8");

  // In design mode with the words selected, bold is enabled, runs and latches.
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.SetDesignMode(true); }));
  EXPECT_TRUE(ctrl.GetDesignMode());
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.SelectAll(); }));
  EXPECT_TRUE(ctrl.QueryStatus(52) & CHtmlEditCtrl2::kCmdEnabled);
  EXPECT_FALSE(ctrl.IsBold());
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.Bold(); }));
  EXPECT_TRUE(ctrl.IsBold());
  EXPECT_EQ(Eval(ctrl.page(), "document.getElementById('p').innerHTML"), "<b>plain words</b>");
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.SetForeColor("#ff0000"); }));
  EXPECT_EQ(ctrl.GetForeColor(), "rgb(255, 0, 0)");
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.Undo(); }));
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.Undo(); }));
  EXPECT_FALSE(ctrl.IsBold());

  // A value with quotes and backslashes reaches the document unchanged.
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.MoveCaretToEnd(); }));
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.InsertHTML("<i id='n' title='a\\b'>it's \"new\"</i>"); }));
  EXPECT_EQ(Eval(ctrl.page(), "document.getElementById('n').textContent"), "it's \"new\"");
  EXPECT_EQ(Eval(ctrl.page(), "document.getElementById('n').title"), "a\\b");
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.ReplaceImageSource("a.png", "c.png"); }));
  EXPECT_EQ(ctrl.GetImageSources(), QStringList({"c.png", "b.png", "c.png"}));
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.SetDocumentTitle("Renamed"); }));
  EXPECT_TRUE(uitest::PumpUntil([&] { return ctrl.GetDocumentTitle() == "Renamed"; }));
}

TEST(HtmlEditCtrl, CopyAndCutPutTheSelectionOnTheClipboard)
{
  CHtmlEditCtrl2 ctrl(nullptr);
  ASSERT_TRUE(LoadEditable(ctrl, "<p id='p'>some <b>bold</b> text</p>"));
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.SetDesignMode(true); }));
  ASSERT_TRUE(AndRefreshed(ctrl, [&] { return ctrl.SelectAll(); }));
  QApplication::clipboard()->clear();
  ASSERT_TRUE(ctrl.ExecCommand(15));
  ASSERT_TRUE(uitest::PumpUntil([] { return QApplication::clipboard()->text().contains("bold"); }));
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->html().contains("<b>bold</b>"));
  QApplication::clipboard()->clear();
  ASSERT_TRUE(ctrl.ExecCommand(16));
  ASSERT_TRUE(uitest::PumpUntil([] { return QApplication::clipboard()->text().contains("bold"); }));
  EXPECT_TRUE(uitest::PumpUntil([&] { return Eval(ctrl.page(), "document.body.innerText.trim()") == ""; }));
}
