#include "shellCheck.h"

#include <cstdio>
#include <type_traits>

#include "debugLog.h"
#include "kyMem.h"
#include "kyUnicode.h"
#include "prjShellWiring.h"
#include "shellHookStructs.h"

std::vector<std::string> ShellMissingHooks()
{
  // Each struct walks its own entries, so a new entry is checked without a
  // word here.
  std::vector<std::string> missing;
  // The document exists once start-up has made the first project.
  CmyPOIDoc* doc = GetShellDocument();
  ShellVisitHookStructs(doc, [&missing](const auto* hooks) {
    if (hooks)
      kyHookMissing(*hooks, missing);
  });
  if (!doc)
    missing.emplace_back("the program's document");
  return missing;
}

std::vector<std::string> ShellCheckedStructs()
{
  std::vector<std::string> owners;
  ShellVisitHookStructs(nullptr, [&owners](const auto* hooks) {
    owners.emplace_back(std::remove_cvref_t<decltype(*hooks)>::kHookOwner);
  });
  return owners;
}

void ShellCheckHooks()
{
  const std::vector<std::string> missing = ShellMissingHooks();
  if (missing.empty())
    return;
  // An empty entry would stop the program the first time it is called;
  // better now, with every name at once.
  for (const std::string& name : missing) {
    const std::string line = ">>Start-up check: " + name + " is not set\n";
    WriteDebugLog(kyUtf8ToWcs(line.c_str()).c_str());
    std::fprintf(stderr, "Start-up check: %s is not set\n", name.c_str());
  }
  std::fflush(stderr);
  kyAssertFail("shell\\shellCheck", __LINE__);
}
