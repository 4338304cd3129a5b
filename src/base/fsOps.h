// Copy, delete, rename and move of files matching a pattern and of whole
// folder trees, silently, through the process's file operations
// (plat::Files(), which tests can make fail).
//
// A pattern is a path whose last name may hold the wildcards '*' and '?'
// (matched as Windows masks). Destinations follow the rules of the Windows
// shell's file operations:
// - one source and an existing folder as destination: the source goes into
//   the folder under its own name;
// - one source and any other destination: the destination is the new path
//   (its missing parent folders are made); an existing file is replaced;
// - several sources (a wildcard pattern): the destination is a folder, made
//   when missing.
// Every operation returns true when all of it succeeded; it stops at the first
// failure, with plat::LastError() telling why. A pattern that matches nothing
// fails with ENOENT. Paths are never cut: a path the system cannot take fails.
// There is no confirmation or progress window, so the silent flag changes
// nothing.
#pragma once

#include <cstdint>

#include "kyWStr.h"

// plat::LastError() of an operation refused because its pattern matches only folders.
constexpr uint32_t FS_ERROR_ONLY_FOLDERS = 0x10000000;

// The file operations refuse a pattern that matches only folders.
bool fsCopyFiles(const kyWChar* from, const kyWChar* to, bool silent);
bool fsDeleteFiles(const kyWChar* pattern, bool silent);
// One file gets a new name: a name without '/' stays in the source's folder.
// An existing target is not replaced.
bool fsRenameFiles(const kyWChar* from, const kyWChar* newName, bool silent);

// Folders go with everything in them; files are taken too.
bool fsCopyTree(const kyWChar* from, const kyWChar* to, bool silent);
// First moves the current folder out of the tree (see fsChdirUp). The file
// system root is never deleted.
bool fsDeleteTree(const kyWChar* folder, bool silent);
bool fsMoveTree(const kyWChar* from, const kyWChar* to, bool silent);

// 0 when nothing matches; 1 when every match is a folder ("." and ".." count
// as folders when the mask matches them); 2 when a match is a file.
int fsMatchKind(const kyWChar* pattern);
// The drive letter when the path is exactly a letter, a colon and optionally
// a separator; else 0.
kyWChar fsIsDriveRoot(const kyWChar* path);
// True when b is at least two longer than a, starts with a (ignoring letter
// case) and has a separator ('/' or '\') right after that start.
bool fsIsParentPath(const kyWChar* a, const kyWChar* b);
// Changes the current folder to its parent, never to the file system root;
// the parent's path goes to newPath (when given). True when it changed.
bool fsChdirUp(kyWStr_C* newPath);

// Thin wrappers: non-zero on success.
int fsCreateDir(const kyWChar* path);
int fsRemoveDir(const kyWChar* path);
// Only the read-only attribute can be changed.
int fsSetAttributes(const kyWChar* path, uint32_t attributes);
// The attributes, or 0xFFFFFFFF when they cannot be read.
uint32_t fsGetAttributes(const kyWChar* path);
