// Small helpers shared by the command-layer tests.
#pragma once

#include <string>
#include <vector>

#include "appUi.h"
#include "kyUnicode.h"

namespace apptest {

inline std::u16string U16(const std::string& utf8)
{
  return kyUtf8ToWcs(utf8.c_str(), static_cast<ptrdiff_t>(utf8.size()));
}

inline std::string U8(const char16_t* s)
{
  return kyWcsToUtf8(s);
}

// Code units as UTF-16LE bytes, untranslated; with the mark FF FE first when asked.
inline std::vector<unsigned char> Utf16Le(const std::u16string& units, bool mark = true)
{
  std::vector<unsigned char> out;
  if (mark) {
    out.push_back(0xFF);
    out.push_back(0xFE);
  }
  for (char16_t c : units) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
  return out;
}

// UTF-16LE bytes after a mark back to code units.
inline std::u16string FromUtf16Le(const std::vector<unsigned char>& bytes)
{
  std::u16string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

// Queues the answer to dialog id: its steps ("ctl_1194=abc", "ok").
inline void QueueDialog(ScriptedUi_C& ui, int id, const std::vector<const char*>& steps)
{
  std::vector<kyWStr_C> w;
  for (const char* s : steps)
    w.emplace_back(U16(s).c_str());
  ui.QueueDialog(id, std::move(w));
}

// The texts of the message boxes shown so far, in UTF-8.
inline std::vector<std::string> ShownMessages(const ScriptedUi_C& ui)
{
  std::vector<std::string> out;
  for (const auto& s : ui.GetShown())
    if (s.kind == ScriptedUi_C::PromptMessage)
      out.push_back(U8(s.text.GetBuffer()));
  return out;
}

}  // namespace apptest
