#include "photoOptions.h"

#include "optStore.h"
#include "photoMeta.h"

void photoInstallAppOptions()
{
  // An empty value means the program on PATH.
  exiftoolSetProgram(optGetExifToolPath().GetBuffer());
}
