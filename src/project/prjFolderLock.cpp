#include "prjFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "NameList.h"
#include "kyUnicode.h"
#include "platFileOps.h"

const kyWChar prjLockFileName[] = u".mirelta.lock";

namespace {

std::string LockPath(const kyWChar* folder)
{
  return kyWcsToUtf8(prjJoinPath(folder, prjLockFileName, 0).GetBuffer());
}

}  // namespace

bool prjFolderLock_C::Acquire(const kyWChar* folder)
{
  kyPath_C f = prjSetTrailingSlash(folder, 0);
  if (m_fd >= 0 && m_folder == f) return true;
  Release();
  if (f.IsEmpty()) return false;
  int fd = ::open(LockPath(f.GetBuffer()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    plat::SetLastError(uint32_t(errno));
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_folder = f;
  return true;
}

void prjFolderLock_C::Release()
{
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_folder.Empty();
}

bool prjFolderLock_C::IsLockedElsewhere(const kyWChar* folder)
{
  kyPath_C f = prjSetTrailingSlash(folder, 0);
  if (f.IsEmpty()) return false;
  int fd = ::open(LockPath(f.GetBuffer()).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // no lock file: nobody holds the folder
  // Every open file description is a holder of its own, so a lock this
  // process holds through another handle answers here as well.
  bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}
