/* Linked into every fuzz target: undefined behaviour ends the run like any
   other finding instead of scrolling past in the log. */
const char* __ubsan_default_options(void);
const char* __ubsan_default_options(void)
{
  return "halt_on_error=1:print_stacktrace=1";
}
