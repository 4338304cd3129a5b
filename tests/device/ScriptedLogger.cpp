/*
 * Collects incoming bytes into lines, checks the checksum of each sentence and answers it with the
 * replies a test has set up, over a pseudo-terminal or by direct call in memory. Bytes reach Take
 * from the Run thread or from Write. Take passes good bodies to Answer, which gathers the replies
 * into one string, and the caller sends that string through Send once the whole buffer has been
 * taken. lock_ guards the script and the record of receipts, deliverLock_ the receiver.
 */
#include "ScriptedLogger.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// thread_ is the last member declared, so the terminal, the leash and stop_ exist before Run
// starts to use them.
ScriptedLogger::ScriptedLogger()
    : pty_(std::make_unique<testenv::PtyPair>()), leash_(std::make_unique<testenv::SimClockLeash>(*pty_)),
      thread_([this] { Run(); })
{
}

ScriptedLogger::ScriptedLogger(InMemory) {}

ScriptedLogger::~ScriptedLogger()
{
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

const std::string& ScriptedLogger::Path() const
{
  static const std::string none;
  return pty_ ? pty_->slavePath() : none;
}

int ScriptedLogger::Write(const void* bytes, uint32_t count)
{
  std::string out;
  Take(static_cast<const char*>(bytes), count, out);
  Send(out);
  return static_cast<int>(count);
}

void ScriptedLogger::Start(Receiver receiver)
{
  std::lock_guard<std::mutex> g(deliverLock_);
  receiver_ = std::move(receiver);
}

void ScriptedLogger::Stop()
{
  std::lock_guard<std::mutex> g(deliverLock_);
  receiver_ = nullptr;
}

void ScriptedLogger::Send(const std::string& bytes)
{
  if (bytes.empty())
    return;
  if (pty_) {
    pty_->Write(bytes);
    return;
  }
  // Held during the callback, so Stop returns only after a running delivery has ended. The
  // receiver must not call Start, Stop or a Write that earns a reply from inside, because a
  // std::mutex cannot be locked twice by one thread.
  std::lock_guard<std::mutex> g(deliverLock_);
  if (receiver_)
    receiver_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void ScriptedLogger::On(const std::string& body, std::vector<std::string> replies)
{
  std::lock_guard<std::mutex> g(lock_);
  always_[body] = std::move(replies);
}

void ScriptedLogger::OnNth(const std::string& body, int nth, std::vector<std::string> replies)
{
  std::lock_guard<std::mutex> g(lock_);
  nth_[{body, nth}] = std::move(replies);
}

void ScriptedLogger::SetScript(Script script)
{
  std::lock_guard<std::mutex> g(lock_);
  script_ = std::move(script);
}

void ScriptedLogger::Emit(const std::string& bytes) { Send(bytes); }

std::vector<std::string> ScriptedLogger::Received() const
{
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

int ScriptedLogger::Count(const std::string& body) const
{
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  for (const std::string& b : received_)
    n += b == body;
  return n;
}

bool ScriptedLogger::WaitFor(const std::string& body, int count, int realMs) const
{
  return testenv::WaitUntil([&] { return Count(body) >= count; }, realMs);
}

bool ScriptedLogger::Sync()
{
  // ClearReceived does not reset syncs_, so each marker is new and an earlier one cannot satisfy
  // the wait.
  const std::string mark = "PMTK999,SYNC," + std::to_string(++syncs_);
  if (!pty_) {
    // In memory every write has been taken when it returned.
    std::string none;
    Take(testenv::FrameSentence(mark).data(), testenv::FrameSentence(mark).size(), none);
    return Count(mark) == 1;
  }
  const int fd = open(Path().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const std::string frame = testenv::FrameSentence(mark);
  const bool written = write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  close(fd);
  return written && WaitFor(mark, 1);
}

void ScriptedLogger::ClearReceived()
{
  std::lock_guard<std::mutex> g(lock_);
  received_.clear();
  seen_.clear();
}

void ScriptedLogger::Run()
{
  while (!stop_) {
    leash_->Turn();
    pollfd p{pty_->master(), POLLIN, 0};
    // The 5 ms limit brings a quiet line back to stop_ and the leash. With no slave open poll can
    // return at once, and without the pause the loop would spin.
    if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR))
        usleep(2000);  // no slave open at the moment
      continue;
    }
    char buf[4096];
    const ssize_t n = read(pty_->master(), buf, sizeof buf);
    if (n <= 0) {
      usleep(2000);
      continue;
    }
    std::string out;
    Take(buf, static_cast<size_t>(n), out);
    Send(out);
  }
}

void ScriptedLogger::Take(const char* buf, size_t n, std::string& out)
{
  std::string& line = line_;
  for (size_t i = 0; i < n; ++i) {
    const char c = buf[i];
    if (c == '\r')
      continue;
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    const size_t star = line.rfind('*');
    // The star must be followed by exactly two checksum digits. "$A*41" has size 5 and its star at
    // 2, so 2 + 3 fits; the body is "A", whose XOR is 0x41, and it is answered.
    if (line.size() >= 4 && line[0] == '$' && star != std::string::npos && star + 3 == line.size()) {
      const std::string body = line.substr(1, star - 1);
      unsigned sum = 0;
      for (char b : body)
        sum ^= static_cast<unsigned char>(b);
      const unsigned sent = static_cast<unsigned>(strtoul(line.substr(star + 1).c_str(), nullptr, 16));
      if (sum == sent)
        Answer(body, out);
      else {
        std::lock_guard<std::mutex> g(lock_);
        received_.push_back("!" + body);
      }
    }
    line.clear();
  }
}

void ScriptedLogger::Answer(const std::string& body, std::string& out)
{
  std::vector<std::string> replies;
  Script script;
  int nth = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    received_.push_back(body);
    nth = ++seen_[body];
    auto n = nth_.find({body, nth});
    // One OnNth entry takes the body over completely: with only the 2nd receipt scripted, the 1st
    // and 3rd get no reply, even if On knows the body.
    if (n != nth_.end())
      replies = n->second;
    else if (nth_.lower_bound({body, 0}) != nth_.end() && nth_.lower_bound({body, 0})->first.first == body)
      replies = {};  // scripted for another receipt only
    else if (auto a = always_.find(body); a != always_.end())
      replies = a->second;
    else
      script = script_;
  }
  // Runs after lock_ is released, so a script may itself call Count, Received or On.
  if (script)
    replies = script(body, nth);
  for (const std::string& r : replies)
    out += (r.empty() || r[0] == '$') ? r : testenv::FrameSentence(r);
}
