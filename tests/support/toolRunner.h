// Runs outside programs (gpsbabel, xmllint, a local FTP server) for tests and
// benchmarks: an argument vector, never a shell, and a time limit.
#pragma once

#include <string>
#include <vector>

namespace testenv {

// The program's path when it is found on PATH; empty otherwise.
std::string FindProgram(const std::string& name);

// Runs argv[0] (a path) with the arguments; stdout and stderr go to the given
// files. The exit code, or -1 when it could not start or was stopped after
// timeoutSeconds (by default a bound that only a hung tool reaches, also on
// a loaded machine).
int RunTool(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
            int timeoutSeconds = 240);

// Starts argv[0] in the background with stdout and stderr going to the given
// files; its process id, or -1 when it could not start. The caller ends it.
int StartTool(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile);

// Splits one CSV line, keeping quoted fields whole (quotes removed).
std::vector<std::string> SplitCsv(const std::string& line);

// The positions of a gpsbabel "unicsv" file as "lat,lon" pairs ("%.6f")
// joined by ";", in file order; rows without both columns are skipped.
std::string UnicsvPoints(const std::string& csvPath);

}  // namespace testenv
