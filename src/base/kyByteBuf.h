// Growable byte buffers: kyFileBuf_C collects downloaded log data (and can
// load or save a whole file), kyByteBuf_C holds protocol packets.
#pragma once

#include <cstdint>

#include "kyMem.h"

// Growth step of kyFileBuf_C in bytes.
constexpr int kyFileBufStep = 20480;

class kyFileBuf_C {
public:
  enum { modeLoad = 1, modeSave = 2 };

  explicit kyFileBuf_C(int mode);
  ~kyFileBuf_C();
  kyFileBuf_C(const kyFileBuf_C&) = delete;
  kyFileBuf_C& operator=(const kyFileBuf_C&) = delete;

  // Appends n bytes; false for n <= 0, NULL bytes, or when the buffer cannot
  // grow (the bytes held so far stay).
  bool Append(int n, const void* bytes);
  // Used 0 and every allocated byte 0; the capacity stays.
  void Clear();
  // Load mode only: the whole file; false for an empty or missing file or a
  // folder.
  bool LoadFile(const kyWChar* path);
  // Save mode only and at least one byte held: kyWriteFileBytes.
  bool SaveFile(const kyWChar* path) const;

  int GetMode() const { return mode; }
  int GetCapacity() const { return capacity; }
  int GetUsed() const { return used; }
  const uint8_t* GetData() const { return data; }
  uint8_t* GetData() { return data; }

private:
  int mode;
  int capacity = 0;
  int used = 0;
  uint8_t* data = nullptr;
};

class kyByteBuf_C {
public:
  kyByteBuf_C() = default;
  ~kyByteBuf_C();
  kyByteBuf_C(const kyByteBuf_C&) = delete;
  kyByteBuf_C& operator=(const kyByteBuf_C&) = delete;

  // Appends n bytes; false for n <= 0 or NULL bytes. When the memory cannot
  // grow the buffer becomes empty and the append returns false.
  bool Append(int n, const void* bytes);
  void Clear();

  int GetCapacity() const { return capacity; }
  int GetUsed() const { return used; }
  const uint8_t* GetData() const { return data; }
  uint8_t* GetData() { return data; }

private:
  int capacity = 0;
  int used = 0;
  uint8_t* data = nullptr;
};

// Creates or truncates the file and writes the n bytes untranslated; false
// for n <= 0, NULL bytes, or when the file cannot be written completely.
bool kyWriteFileBytes(const kyWChar* path, int n, const void* bytes);
