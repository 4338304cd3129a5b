// CCmdLineParser: splits a command line into switches with optional values.
//
// A switch starts at any '-' or '/', its key runs to the next blank or ':',
// and a value follows the ':' (in double quotes when it holds blanks, else up
// to the next blank). The first occurrence of a switch wins. Without the
// case-sensitive flag keys are lower-cased; values keep their case.
//
// On Linux the process gets its arguments as a vector: BuildCommandLine makes
// the command text from it, and FindFileArg finds the file named on the
// command line, where an absolute path is a file and not a switch.
#pragma once

#include <map>
#include <string>

#include "kyWStr.h"

class CCmdLineParser {
public:
  using Map = std::map<std::u16string, std::u16string>;
  // A place in the walk over the switches, in key order.
  using POSITION = Map::const_iterator;

  explicit CCmdLineParser(const kyWChar* cmdLine = nullptr, bool caseSensitive = false);
  virtual ~CCmdLineParser();

  // NULL does nothing; otherwise the text is kept and the switches replaced.
  void Parse(const kyWChar* cmdLine);
  const kyWChar* GetCmdLine() const { return m_cmdLine.GetBuffer(); }

  bool HasKey(const kyWChar* key) const;
  // The value ("" for a switch without one); NULL when the switch was not given.
  const kyWChar* GetVal(const kyWChar* key) const;
  // True when the switch was given with a value that is not empty.
  bool HasVal(const kyWChar* key) const;
  // false (out unchanged) when the switch was not given.
  bool GetValInto(const kyWChar* key, kyWStr_C& out) const;

  POSITION FirstSwitch() const { return m_switches.begin(); }
  // At the end the key becomes empty, the value stays and the position stays.
  POSITION NextSwitch(POSITION& pos, kyWStr_C& key, kyWStr_C& value) const;
  bool AtEnd(POSITION pos) const { return pos == m_switches.end(); }
  int GetCount() const { return static_cast<int>(m_switches.size()); }

  // The command text of an argument vector (UTF-8, argv[0] included): the
  // arguments separated by blanks; one that holds a blank is put in double
  // quotes, for a switch with a value only the value ("-play:"a b.cmd"").
  static kyWStr_C BuildCommandLine(int argc, const char* const* argv);
  // The first argument after argv[0] that is not a switch: "" when there is
  // none. An argument starting with '-' is a switch; one starting with '/' is
  // a switch unless its key (up to a ':') holds another '/' or the argument
  // names an existing file or folder, so absolute paths are files.
  static kyWStr_C FindFileArg(int argc, const char* const* argv);

private:
  Map::const_iterator i_FindKey(const kyWChar* key) const;
  void i_Add(std::u16string key, std::u16string value);

  kyWStr_C m_cmdLine;
  Map m_switches;
  bool m_caseSensitive;
};
