// The project manager the photo library works with: the process's own, or
// the one a test sets up.
#pragma once

#include <cstdint>

// Kinds of the project's file records: photos, and other media.
constexpr uint8_t kMediaKindPhoto = 5;
constexpr uint8_t kMediaKindOther = 7;

class CProjectMgr;
class qelProj_C;

CProjectMgr* photoPrjMgr();
// Null returns to the process's manager.
void photoSetPrjMgr(CProjectMgr* mgr);
// The open project, or null.
qelProj_C* photoActiveProj();
