// Growable byte buffers and whole-file load and save.
#include "kyByteBuf.h"

#include <climits>
#include <cstdio>

#include "kySys.h"

// ---- kyFileBuf_C ----------------------------------------------------------

kyFileBuf_C::kyFileBuf_C(int m) : mode(m) {}

kyFileBuf_C::~kyFileBuf_C()
{
  kyFree(data);
  data = nullptr;
  capacity = used = 0;
}

bool kyFileBuf_C::Append(int n, const void* bytes)
{
  // Subtracting on the right keeps the test itself from overflowing and makes used + n below fit
  // an int.
  if (n <= 0 || !bytes || n > INT_MAX - used)
    return false;
  if (used + n >= capacity) {
    // The first block has 20480 bytes; beyond that growth is exact. With 20000 bytes held, 1000
    // more give a capacity of 21000, and each later append reallocates until Clear makes room.
    int newCap = used + n < kyFileBufStep ? kyFileBufStep : used + n;
    // Kept in a separate pointer so that a failure leaves data and its bytes in place.
    uint8_t* p = static_cast<uint8_t*>(kyRealloc(data, static_cast<size_t>(newCap)));
    if (!p)
      return false;
    data = p;
    capacity = newCap;
  }
  kyMemCopy(data + used, bytes, static_cast<size_t>(n));
  used += n;
  return true;
}

void kyFileBuf_C::Clear()
{
  used = 0;
  if (data)
    kyMemSet(data, 0, static_cast<size_t>(capacity));
}

bool kyFileBuf_C::LoadFile(const kyWChar* path)
{
  if (mode != modeLoad)
    return false;
  // Done before any check of the file, so a load that fails does not leave the previous contents
  // looking current.
  if (used > 0)
    Clear();
  uint32_t size = kyPathSplit_C(path).GetFileSize();
  // The upper limit leaves room for rounding up by one step, so newCap below cannot overflow an
  // int.
  if (size == 0 || size >= static_cast<uint32_t>(INT_MAX - kyFileBufStep))
    return false;
  FILE* f = kyFOpen(path, u"rb");
  if (!f)
    return false;
  // Strictly above the size: 20479 bytes get 20480, but 20480 bytes get 40960. The read can then
  // take the whole file and still leave the last byte unused.
  const int newCap = static_cast<int>(size / kyFileBufStep + 1) * kyFileBufStep;
  uint8_t* p = static_cast<uint8_t*>(kyRealloc(data, static_cast<size_t>(newCap)));
  if (!p) {
    kyFClose(f);
    return false;
  }
  data = p;
  capacity = newCap;
  used = 0;
  // The file may have grown since its size was taken: never past capacity - 1.
  size_t got;
  while (used < capacity - 1 &&
         (got = std::fread(data + used, 1, static_cast<size_t>(capacity - 1 - used), f)) > 0)
    used += static_cast<int>(got);
  kyFClose(f);
  return true;
}

bool kyFileBuf_C::SaveFile(const kyWChar* path) const
{
  if (mode != modeSave || used <= 0)
    return false;
  return kyWriteFileBytes(path, used, data);
}

// ---- kyByteBuf_C ----------------------------------------------------------

kyByteBuf_C::~kyByteBuf_C()
{
  kyFree(data);
  data = nullptr;
  capacity = used = 0;
}

bool kyByteBuf_C::Append(int n, const void* bytes)
{
  if (n <= 0 || !bytes || n > INT_MAX / 2 - used)
    return false;
  const int need = used + n;
  if (need >= capacity) {
    // The next multiple of the current capacity strictly above the need.
    const int step = capacity ? capacity : 64;
    // With capacity 64 and 60 bytes held, 10 more need 70 and give 128. A need of exactly 128 then
    // gives 256, so a spare byte remains. The wide type holds a product beyond INT_MAX, which is
    // then refused.
    const long long newCap = (static_cast<long long>(need) / step + 1) * step;
    uint8_t* p = newCap <= INT_MAX
                     ? static_cast<uint8_t*>(kyRealloc(data, static_cast<size_t>(newCap)))
                     : nullptr;
    if (!p) {
      // A refused size or a failed reallocation leaves the old block allocated, so it is freed
      // here. The caller has to build the packet again from its first byte.
      kyFree(data);
      data = nullptr;
      capacity = used = 0;
      return false;
    }
    data = p;
    capacity = static_cast<int>(newCap);
  }
  kyMemCopy(data + used, bytes, static_cast<size_t>(n));
  used += n;
  return true;
}

void kyByteBuf_C::Clear()
{
  used = 0;
  if (data)
    kyMemSet(data, 0, static_cast<size_t>(capacity));
}

bool kyWriteFileBytes(const kyWChar* path, int n, const void* bytes)
{
  if (n <= 0 || !bytes)
    return false;
  // Opening empties an existing file, so a failure after this point can leave it empty or
  // incomplete.
  FILE* f = kyFOpen(path, u"wb");
  if (!f)
    return false;
  bool ok = std::fwrite(bytes, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
  // Closing writes out what is still buffered, so a full disk may show only here. The file is
  // closed even after a short write.
  if (kyFClose(f) != 0)
    ok = false;
  return ok;
}
