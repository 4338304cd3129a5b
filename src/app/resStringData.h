// The string tables compiled into the program: the bytes of each UTF-8 file
// under res/strings/, named by the file's language tag ("en", "de", ...).
#pragma once

struct resStringBlob_S {
  const char* tag;
  const unsigned char* data;
  unsigned size;
};

// g_resStringBlobCount rows, then a row of nulls.
extern const resStringBlob_S g_resStringBlobs[];
extern const int g_resStringBlobCount;
