// The string loader: every text the user sees comes from the string tables
// through LoadResString, in the interface language chosen in the program.
//
// Tables are UTF-8 files under res/strings/ compiled into the program, one per
// language, named by a language tag ("en.txt", "de.txt", "zh_TW.txt"); each
// line holds a numeric id (resource.h), a tab and the text. The English table
// is the one every lookup falls back to. Translated texts are never used as a
// format: names go in by substitution (FillName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kyWStr.h"

// Language ids as Windows numbers them: primary language in the low 10 bits,
// sub-language above.
typedef uint16_t kyLangId;
constexpr kyLangId kLangEnglishUS = 0x0409;

inline int kyPrimaryLang(kyLangId lang) { return lang & 0x3FF; }

// The text of the string up to its first line feed (for command ids the
// status prompt); false and an empty output when the id has no text in the
// chosen language nor in English.
bool LoadResString(unsigned id, kyWStr_C& out);
// The same text as a value (empty when there is none).
kyWStr_C LoadResText(unsigned id);
// The part after the first line feed (for command ids the tooltip); empty
// when the text has no line feed.
bool LoadResStringTip(unsigned id, kyWStr_C& out);

// As LoadResString, in the user's system language (GetUserDefaultUILanguage)
// rather than the one chosen in the program.
bool LoadSystemLangString(unsigned id, kyWStr_C& out);

// The text of the English table up to its first line feed, whatever the
// interface language (texts the program keeps untranslated).
bool LoadEnglishString(unsigned id, kyWStr_C& out);

// The language LoadResString looks in first. English at start.
void SetResLanguage(kyLangId lang);
kyLangId GetResLanguage();

// Adds (or replaces) the table of a language from UTF-8 text in the file
// format; the text is copied. False when the text holds no entry.
bool RegisterStringTable(kyLangId lang, const char* utf8, size_t size);
// True when a table of exactly this language is known.
bool HasStringTable(kyLangId lang);
// The language whose table LoadResString reads for a language: its own, else
// one of its primary language, else US English (Danish reads English).
kyLangId StringTableLanguage(kyLangId lang);

// The language id of a tag such as "de", "pt_BR", "zh-TW" (case ignored);
// 0 for a tag that names no known language.
kyLangId LangIdFromTag(const char* tag);
// The tag of a language ("de", "zh_tw"): of the language itself, else of
// one of its primary language; "" for a language the program does not know.
const char* LangTagOf(kyLangId lang);
// The user's interface language from LC_ALL, LC_MESSAGES or LANG (the first
// one set); US English for "C", "POSIX", nothing set or an unknown language.
kyLangId GetUserDefaultUILanguage();

// Puts the name in place of every "%s" of the text; the name itself is never
// read as a template.
void FillName(kyWStr_C& text, const kyWChar* name);
// The string textId with the count for its "%d" and the first names of a
// list (", ..." when count has more) for its "%s".
kyWStr_C LoadCountAndNames(unsigned textId, int count, const std::vector<kyWStr_C>& first);

// A file dialog's filter of one type, "<name> (*.<ext>)|*.<ext>||", the name
// being the string nameId in the interface language.
kyWStr_C FileTypeFilter(unsigned nameId, const kyWChar* ext);
// The same type without the filter's end, "<name> (*.<ext>)|*.<ext>|", for
// a filter of several types.
kyWStr_C FileTypeFilterPart(unsigned nameId, const kyWChar* ext);
