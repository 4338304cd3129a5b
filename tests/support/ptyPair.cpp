/*
 * Opens a pseudo-terminal in raw mode: the test talks on the master end, and the code under test
 * opens the slave by its path. The master is non-blocking, so its reads and writes do their
 * waiting in poll. A descriptor of -1 marks an end that is closed or was never opened, and the
 * loops on the master end when they see it.
 */
#include "ptyPair.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testenv {

PtyPair::PtyPair(bool holdSlave)
{
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return;
  char name[128];
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
    ::close(fd);
    return;
  }
  // Raw from the start: a new tty would echo and edit lines.
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Stored only after grant, unlock and naming have worked, so an earlier failure leaves master_
  // at its unopened value.
  master_ = fd;
  slavePath_ = name;
  // With the slave held open here, the master sees no hang-up when the other side closes its own
  // descriptor.
  if (holdSlave)
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PtyPair::~PtyPair()
{
  ReleaseSlave();
  CloseMaster();
}

int PtyPair::Unread() const
{
  int total = 0;
  for (int fd : {master_, slave_}) {
    int n = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0)
      total += n;
  }
  return total;
}

std::string PtyPair::PortEntry(int number) const { return std::to_string(number) + "=" + slavePath_; }

bool PtyPair::Write(const void* data, size_t size)
{
  const char* p = static_cast<const char*>(data);
  while (size > 0 && master_ >= 0) {
    ssize_t n = ::write(master_, p, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      if (errno != EAGAIN)
        return false;
      // A full buffer is not an error: wait until the slave's reader makes room, then try the rest
      // again.
      pollfd pfd{master_, POLLOUT, 0};
      ::poll(&pfd, 1, 100);
      continue;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

std::string PtyPair::ReadFor(int realMs)
{
  std::string out;
  char buffer[4096];
  while (master_ >= 0) {
    pollfd pfd{master_, POLLIN, 0};
    // realMs limits the silence, not the whole call: with 100 ms, data arriving after 80 ms starts
    // a new wait of 100 ms.
    if (::poll(&pfd, 1, realMs) <= 0 || !(pfd.revents & POLLIN))
      break;
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0)
      break;  // EIO: no slave open at the moment
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

std::string PtyPair::ReadUntil(const std::string& until, int realMs)
{
  using Clock = std::chrono::steady_clock;
  // One deadline for the whole call, unlike ReadFor, so a steady trickle of data cannot extend it.
  const auto end = Clock::now() + std::chrono::milliseconds(realMs);
  std::string out;
  char buffer[4096];
  while (master_ >= 0 && out.find(until) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0)
      break;
    pollfd pfd{master_, POLLIN, 0};
    int r = ::poll(&pfd, 1, static_cast<int>(left < 20 ? left : 20));
    // On a hang-up poll returns at once, and without the pause the loop would spin until the
    // deadline.
    if (r > 0 && !(pfd.revents & POLLIN))
      ::usleep(5000);  // hung up while no slave is open: nothing to read yet
    if (r <= 0 || !(pfd.revents & POLLIN))
      continue;
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0)
      out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

std::string PtyPair::ReadSlaveUntil(const std::string& until, int realMs)
{
  // Reading through a second descriptor takes the bytes away from the receiver. It is
  // non-blocking, so the inner loop ends when nothing is waiting and WaitUntil can check again.
  const int fd = ::open(slavePath_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::string();
  std::string out;
  char buffer[4096];
  WaitUntil(
      [&] {
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
          out.append(buffer, static_cast<size_t>(n));
        return out.find(until) != std::string::npos;
      },
      realMs);
  ::close(fd);
  return out;
}

void PtyPair::CloseMaster()
{
  if (master_ >= 0) {
    ::close(master_);
    // Makes a second call do nothing, as when the destructor follows an explicit close.
    master_ = -1;
  }
}

void PtyPair::ReleaseSlave()
{
  if (slave_ >= 0) {
    ::close(slave_);
    slave_ = -1;
  }
}

std::string FrameSentence(const std::string& body)
{
  // The XOR of bytes stays below 256, so two digits are enough and the tail is 5 characters.
  unsigned sum = 0;
  for (unsigned char c : body)
    sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

}  // namespace testenv
