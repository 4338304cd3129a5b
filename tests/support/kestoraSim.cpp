/*
 * Plays the device on a thread of its own: Run reads the port, gathers commands and answers them
 * while holding config_. A start command only opens the transfer; the NAK that follows makes
 * SendBlock send the current block, and each ACK moves on to the next.
 */
#include "kestoraSim.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "testWait.h"

namespace testenv {

KestoraSim::KestoraSim()
{
  // Started in the body, when the members declared after thread_ that Run uses are ready.
  if (pty_.ok())
    thread_ = std::thread([this] { Run(); });
}

KestoraSim::~KestoraSim()
{
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

bool KestoraSim::Sync()
{
  // Taken before the marker is written, so a quick answer is not missed. Sync times out while
  // silent is set or the caller holds config_.
  const int before = syncs_;
  const int fd = open(pty_.slavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool written = write(fd, "$S\r\n", 4) == 4;
  close(fd);
  return written && WaitUntil([&] { return syncs_ > before; });
}

void KestoraSim::SendBlock()
{
  std::string b(132, '\0');
  b[0] = 0x01;
  // The number starts at 1 and wraps in its byte: block_ 0 gives 01 and FE, block_ 255 gives 00
  // and FF.
  b[1] = char(block_ + 1);
  b[2] = char(~(block_ + 1));
  unsigned sum = 0;
  for (size_t i = 0; i < 128; ++i) {
    size_t at = block_ * 128 + i;
    uint8_t v = at < image.size() ? image[at] : 0xFF;
    b[3 + i] = char(v);
    sum += v;
  }
  // Counts blocks sent, so with 1 the resend after a NAK is correct.
  if (corruptBlocks > 0) {
    --corruptBlocks;
    ++sum;
  }
  b[131] = char(sum & 0xFF);
  Send(b);
}

void KestoraSim::Run()
{
  std::string cmd;
  while (!stop_) {
    leash_.Turn();
    pollfd p{pty_.master(), POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
      continue;
    char chunk[512];
    ssize_t n = read(pty_.master(), chunk, sizeof chunk);
    std::lock_guard<std::recursive_mutex> lock(config_);
    for (ssize_t i = 0; i < n; ++i) {
      const uint8_t c = uint8_t(chunk[i]);
      if (silent)
        continue;
      if (!cmd.empty() || c == '$') {
        cmd += char(c);
        if (cmd.size() < 4)
          continue;
        const char what = cmd[1];
        cmd.clear();
        if (what == '3') {
          // Four bytes, high one first: 300 goes out as 00 00 01 2C.
          const uint32_t used = uint32_t(reportedUsed >= 0 ? reportedUsed : int64_t(image.size()));
          std::string out = "$OK!\r\n";
          for (int s = 24; s >= 0; s -= 8)
            out += char(used >> s);
          Send(out);
        } else if (what == '1' || what == '9') {
          startChar = what;
          transferring_ = true;
          block_ = 0;
          Send("$OK!\r\n");
        } else if (what == 'S') {
          ++syncs_;  // a test's marker, no command of the device
        } else if (what == '2') {
          erased = true;
          Send("$OK!\r\n");
          usleep(20000);
          Send("$FINISH\r\n");
        }
      } else if (c == 0x15 && transferring_) {
        ++naks;
        SendBlock();
      } else if (c == 0x06 && transferring_) {
        ++block_;
        // An image of 300 bytes takes three blocks: the third ACK makes block_ 3, and 384 >= 300
        // ends the transfer.
        if (block_ * 128 >= image.size()) {
          transferring_ = false;
          Send(std::string("\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10));
        } else {
          SendBlock();
        }
      }
    }
  }
}

}  // namespace testenv
