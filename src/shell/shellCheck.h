// The start-up check of the program's wiring: every hook and service entry a
// subsystem relies on is set once start-up has run. Their callers would
// otherwise skip an empty entry without a word, and the program would quietly
// lose a feature.
#pragma once

#include <string>
#include <vector>

// The entries left empty, by name ("AppServices_S::hasDocument"), and
// "the program's document" while there is none.
std::vector<std::string> ShellMissingHooks();

// The names of the hook structs the check walks ("AppServices_S").
std::vector<std::string> ShellCheckedStructs();

// Writes a debug.log line and a line on stderr for each missing entry, then
// ends the process as a failed internal check does.
void ShellCheckHooks();
