// Helpers shared by the photo metadata sources (not for other modules).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kyWStr.h"

namespace photometa {

// EXIF tags both the reading and the writing side handle.
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagDateTimeOriginal = 36867;

std::string Utf8(const kyWChar* s);
kyWStr_C Wide(const std::string& s);
bool IsFile(const std::string& path);
// False for a photo whose permission bits forbid writing (or that cannot be
// written by this user): it is left as it is, as a read-only file refuses
// the write on the system the program comes from. A replacement by rename
// would get past the bits.
bool PhotoWritable(const std::string& path);
void RemoveFile(const std::string& path);
bool CopyFileBytes(const std::string& from, int toFd);
// Saves a working copy the program keeps for itself (a thumbnail, a turned
// copy in the photo temporary folder): mode 0600 whatever the umask, not
// synced, the target replaced only when every byte is out.
bool SaveScratchCopy(const std::string& path, const void* data, size_t size);
// A copy of the file in the photo temporary folder (a "JPE*.tmp" name).
bool CopyToTemp(const std::string& path, std::string* tempName);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
// The listing exiftool's "-w exif" writes for the copy; empty when the name
// has no extension.
std::string ExifListingName(const std::string& tempName);
int64_t DaysFrom1601(int y, int m, int d);
// False outside the years 1601 to 30827.
bool CivilFromFileTime(uint64_t ft, int* y, int* mo, int* d, int* h, int* mi, int* s);
// "YYYY:MM:DD hh:mm:ss"; empty outside the years 1601 to 30827.
std::string ExifDateText(uint64_t ft);

}  // namespace photometa
