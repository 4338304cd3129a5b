// A few texts of a language's string table put in by a test while in scope,
// the table compiled into the program again after: a later test of the same
// process that reads the language reads its real texts, not the test's few.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "resStringData.h"
#include "resStrings.h"

class StringTableScope_C {
public:
  // Takes the place of the language's whole table; the language must have
  // a table of its own in the program (one this scope can put back).
  StringTableScope_C(kyLangId lang, const char* utf8, size_t size) : m_lang(lang)
  {
    for (int i = 0; i < g_resStringBlobCount && !m_builtIn; ++i)
      if (LangIdFromTag(g_resStringBlobs[i].tag) == lang)
        m_builtIn = &g_resStringBlobs[i];
    EXPECT_NE(m_builtIn, nullptr) << "language " << lang << " has no table of its own to put back";
    m_registered = m_builtIn && RegisterStringTable(lang, utf8, size);
  }
  ~StringTableScope_C()
  {
    if (m_builtIn)
      RegisterStringTable(m_lang, reinterpret_cast<const char*>(m_builtIn->data), m_builtIn->size);
  }
  StringTableScope_C(const StringTableScope_C&) = delete;
  StringTableScope_C& operator=(const StringTableScope_C&) = delete;
  bool Registered() const { return m_registered; }

private:
  kyLangId m_lang;
  const resStringBlob_S* m_builtIn = nullptr;
  bool m_registered = false;
};

// Puts the interface language back to English when the scope ends, whatever
// languages the test went through.
struct EnglishAtEnd_C {
  EnglishAtEnd_C() = default;
  EnglishAtEnd_C(const EnglishAtEnd_C&) = delete;
  EnglishAtEnd_C& operator=(const EnglishAtEnd_C&) = delete;
  ~EnglishAtEnd_C() { SetResLanguage(kLangEnglishUS); }
};
