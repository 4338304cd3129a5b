// Runs an outside program (gpsbabel, xmllint) for the cross-checks: an
// argument vector, never a shell, and a time limit.
#pragma once

#include <string>
#include <vector>

namespace exptest {

// The program's path when it is found on PATH; empty otherwise.
std::string FindProgram(const std::string& name);

// Runs argv[0] (a path) with the arguments; stdout and stderr go to the given
// files. The exit code, or -1 when it could not start or was stopped after
// timeoutSeconds.
int RunTool(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
            int timeoutSeconds = 60);

// Splits one CSV line, keeping quoted fields whole (quotes removed).
std::vector<std::string> SplitCsv(const std::string& line);

}  // namespace exptest
