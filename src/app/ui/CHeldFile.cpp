#include "CHeldFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CHeldFile::~CHeldFile()
{
  Release();
}

CHeldFile::Result CHeldFile::Acquire(const std::string& path, bool create)
{
  Release();
  // The start-up marker and the command record are the program's own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0)
    return errno == ENOENT ? Missing : Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Busy : Failed;
  }
  m_fd = fd;
  m_path = path;
  return Held;
}

void CHeldFile::Release()
{
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
}

bool CHeldFile::RemoveAndRelease()
{
  if (m_fd < 0)
    return false;
  // Only the file this object holds open (our marker or record) goes.
  const bool removed = ::unlink(m_path.c_str()) == 0;
  Release();
  return removed;
}
