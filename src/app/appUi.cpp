/*
 * Sends message boxes and file or folder prompts to the one installed AppUi_V and keeps ticked
 * answers in the per-user registry store. XMessageBox looks for a stored answer first, calls the
 * virtual ShowXMessageBox only without one, and writes a ticked answer back. In ScriptedUi_C a
 * prompt first appends to m_shown, then takes the front of m_answers through i_Next or falls back
 * to a default. Dialog answers share that queue and hold back those behind them until
 * NextDialogAnswer takes them, so answers must be queued in prompt order.
 */
#include "appUi.h"

#include <string>

#include "platRegistry.h"

namespace {

// Where XMessageBox keeps the answers given with "Don't show again" ticked.
constexpr char16_t kXMsgKey[] = u"Software\\Vantoria Applications\\Mirelta\\XMessageBox";

// Module "Map" and number 12 give "Map_12"; a null module counts as empty and gives "_12".
std::u16string XMsgValueName(const kyWChar* module, int number)
{
  std::u16string name = module ? module : u"";
  name += u'_';
  for (char c : std::to_string(number))
    name += static_cast<char16_t>(c);
  return name;
}

}  // namespace

AppUiHooks_S& appUiHooks()
{
  static AppUiHooks_S hooks;
  return hooks;
}

AppUi_V* GetAppUi()
{
  return appUiHooks().ui.Get();
}

void SetAppUi(AppUi_V* ui)
{
  appUiHooks().ui = ui;
}

bool XMessageBoxRemembered(const kyWChar* module, int number, int& answer)
{
  if (!module || !*module)
    return false;
  plat::RegistryStore* reg = plat::Registry(plat::RegRoot::CurrentUser);
  plat::RegValue v;
  if (!reg || !reg->GetValue(kXMsgKey, XMsgValueName(module, number), v) || v.type != plat::kRegDword ||
      v.data.size() != 4)
    return false;
  // Low byte first, matching the write in XMessageBox: bytes 06 00 00 04 give 0x04000006, IDYES
  // with XMB_CHECKED. The top byte is made unsigned before the shift because XMB_TIMEOUT is bit
  // 31, the sign bit of an int.
  answer = static_cast<int>(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<uint32_t>(v.data[3]) << 24);
  return true;
}

void XMessageBoxForgetAll()
{
  if (plat::RegistryStore* reg = plat::Registry(plat::RegRoot::CurrentUser))
    reg->DeleteKey(kXMsgKey);
}

int AppUi_V::XMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style, const XMsgParams_S& params)
{
  int answer = 0;
  // The whole value was stored, so XMB_CHECKED is still set here and callers must mask it off
  // before comparing with a button id. ShowXMessageBox is skipped, so a scripted run records no
  // prompt and keeps its queued answer.
  if (XMessageBoxRemembered(params.module.GetBuffer(), params.number, answer))
    return answer;
  answer = ShowXMessageBox(text, caption, style, params);
  if ((answer & XMB_CHECKED) && !params.module.IsEmpty()) {
    if (plat::RegistryStore* reg = plat::Registry(plat::RegRoot::CurrentUser)) {
      const uint32_t v = static_cast<uint32_t>(answer);
      const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                static_cast<uint8_t>(v >> 24)};
      if (reg->CreateKey(kXMsgKey))
        reg->SetValue(kXMsgKey, XMsgValueName(params.module.GetBuffer(), params.number), plat::kRegDword, bytes, 4);
    }
  }
  return answer;
}

int AppUi_V::ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style, const XMsgParams_S&)
{
  // Drops style bits outside the plain message box masks, such as MB_DONOTSHOWAGAIN: 0x4000024
  // goes on as 0x24.
  return MessageBox(text, caption, style & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK));
}

int AppMessageBox(const kyWChar* text, unsigned type)
{
  return GetAppUi()->MessageBox(text, u"Mirelta", type);
}

// ---- ScriptedUi_C -----------------------------------------------------------

void ScriptedUi_C::QueueButton(int button, bool check)
{
  Answer_S a;
  a.button = button;
  a.check = check;
  m_answers.push_back(std::move(a));
}

void ScriptedUi_C::QueueDialog(int dialogId, std::vector<kyWStr_C> steps)
{
  Answer_S a;
  a.button = IDCANCEL;
  a.dialogId = dialogId;
  a.steps = std::move(steps);
  m_answers.push_back(std::move(a));
}

bool ScriptedUi_C::NextDialogAnswer(int dialogId, Answer_S& answer)
{
  // The test for 0 keeps a call with id 0 from taking a plain button or path answer.
  if (m_answers.empty() || m_answers.front().dialogId == 0 || m_answers.front().dialogId != dialogId)
    return false;
  answer = std::move(m_answers.front());
  m_answers.pop_front();
  return true;
}

int ScriptedUi_C::ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                                  const XMsgParams_S& params)
{
  Shown_S s;
  s.kind = PromptXMessage;
  s.text = text;
  s.caption = caption;
  s.type = style;
  m_shown.push_back(std::move(s));
  Answer_S a;
  // With MB_YESNO, MB_DEFBUTTON2 and a 10 second time-out, an empty queue gives IDNO plus
  // XMB_TIMEOUT.
  if (!i_Next(a))
    return DefaultButton(style) | (params.timeoutSeconds > 0 ? static_cast<int>(XMB_TIMEOUT) : 0);
  int answer = a.button;
  // A queued tick counts only when the style offers the check box; otherwise XMessageBox would
  // remember an answer nobody could have ticked.
  if (a.check && (style & MB_DONOTSHOWAGAIN))
    answer |= static_cast<int>(XMB_CHECKED);
  return answer;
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
  // A dialog's answer waits for its dialog: a box shown before it counts as
  // unanswered.
  if (m_answers.empty() || m_answers.front().dialogId != 0)
    return false;
  answer = std::move(m_answers.front());
  m_answers.pop_front();
  return true;
}

int ScriptedUi_C::DefaultButton(unsigned type)
{
  const unsigned def = type & MB_DEFMASK;
  // A default button the box lacks falls back to the first: MB_OKCANCEL with MB_DEFBUTTON3 gives
  // IDOK.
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
  // A button answer has no paths, so it cancels the choice yet is still used up.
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
  // On cancel chosen keeps the caller's value, whereas ChooseFiles empties its list.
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
  // A surplus End is ignored; a negative depth would keep the next Begin from counting as
  // outermost.
  if (m_waitDepth > 0)
    --m_waitDepth;
}
