#include "appUi.h"

namespace {

ScriptedUi_C& Headless()
{
  static ScriptedUi_C ui;
  return ui;
}

AppUi_V* g_ui = nullptr;

}  // namespace

AppUi_V* GetAppUi()
{
  return g_ui ? g_ui : &Headless();
}

void SetAppUi(AppUi_V* ui)
{
  g_ui = ui;
}

int AppMessageBox(const kyWChar* text, unsigned type)
{
  return GetAppUi()->MessageBox(text, u"Mirelta", type);
}

// ---- ScriptedUi_C -----------------------------------------------------------

void ScriptedUi_C::QueueButton(int button)
{
  Answer_S a;
  a.button = button;
  m_answers.push_back(std::move(a));
}

void ScriptedUi_C::QueuePaths(std::vector<kyWStr_C> paths, int filterIndex)
{
  Answer_S a;
  a.button = paths.empty() ? IDCANCEL : IDOK;
  a.paths = std::move(paths);
  a.filterIndex = filterIndex;
  m_answers.push_back(std::move(a));
}

void ScriptedUi_C::QueueCancel()
{
  QueuePaths({});
}

bool ScriptedUi_C::i_Next(Answer_S& answer)
{
  if (m_answers.empty())
    return false;
  answer = std::move(m_answers.front());
  m_answers.pop_front();
  return true;
}

int ScriptedUi_C::DefaultButton(unsigned type)
{
  const unsigned def = type & MB_DEFMASK;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return def == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
    case MB_YESNO: return def == MB_DEFBUTTON2 ? IDNO : IDYES;
    case MB_YESNOCANCEL:
      return def == MB_DEFBUTTON2 ? IDNO : def == MB_DEFBUTTON3 ? IDCANCEL : IDYES;
    default: return IDOK;
  }
}

int ScriptedUi_C::MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type)
{
  Shown_S s;
  s.kind = PromptMessage;
  s.text = text;
  s.caption = caption;
  s.type = type;
  m_shown.push_back(std::move(s));
  Answer_S a;
  return i_Next(a) ? a.button : DefaultButton(type);
}

bool ScriptedUi_C::ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen)
{
  Shown_S s;
  s.kind = PromptFiles;
  s.text = dialog.title;
  s.caption = dialog.filter;
  m_shown.push_back(std::move(s));
  chosen.clear();
  Answer_S a;
  if (!i_Next(a) || a.paths.empty())
    return false;
  chosen = std::move(a.paths);
  if (!dialog.multiSelect && chosen.size() > 1)
    chosen.resize(1);
  if (a.filterIndex > 0)
    dialog.filterIndex = a.filterIndex;
  return true;
}

bool ScriptedUi_C::ChooseFolder(const kyWChar* title, const kyWChar*, const kyWChar*,
                                kyWStr_C& chosen)
{
  Shown_S s;
  s.kind = PromptFolder;
  s.text = title;
  m_shown.push_back(std::move(s));
  Answer_S a;
  if (!i_Next(a) || a.paths.empty())
    return false;
  chosen = a.paths.front();
  return true;
}

void ScriptedUi_C::BeginWaitCursor()
{
  if (m_waitDepth++ == 0)
    ++m_waitCount;
}

void ScriptedUi_C::EndWaitCursor()
{
  if (m_waitDepth > 0)
    --m_waitDepth;
}
