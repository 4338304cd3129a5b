// The browser engine's process-wide objects live to the end of the process:
// leaks that the program cannot free. (The engine's own mismatched deletes
// are silenced where the controls are built, CWebBrowser2.cpp.)
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
