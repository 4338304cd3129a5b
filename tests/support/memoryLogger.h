// A logger in memory for the protocol engine's tests: it takes the engine's
// writes, splits them into sentences, and hands the replies a script gives
// for each to the engine inside the write, so a reply is in before the engine
// starts to wait. No port, no thread and no clock of its own.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoggerTransport.h"

namespace testenv {

class MemoryLogger : public LoggerTransport_I {
public:
  // The raw bytes to send back for a sentence body seen for the n-th time
  // (from 1); empty for no answer.
  using Script = std::function<std::string(const std::string& body, int timesSeen)>;

  explicit MemoryLogger(Script script) : m_script(std::move(script)) {}

  int Write(const void* bytes, uint32_t count) override
  {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_writeSizes.push_back(int(count));
      if (m_failWrites)
        return -1;
      i_Take(bytes, count);
    }
    i_Deliver();
    return int(count);
  }

  void Start(Receiver receiver) override
  {
    {
      std::lock_guard<std::mutex> deliver(m_deliverLock);
      m_receiver = std::move(receiver);
    }
    i_Deliver();
  }

  void Stop() override
  {
    std::lock_guard<std::mutex> deliver(m_deliverLock);
    m_receiver = nullptr;
  }

private:
  void i_Take(const void* bytes, uint32_t count)
  {
    m_pending.append(static_cast<const char*>(bytes), count);
    size_t end;
    while ((end = m_pending.find("\r\n")) != std::string::npos) {
      const std::string line = m_pending.substr(0, end);
      m_pending.erase(0, end + 2);
      const size_t star = line.find('*');
      const std::string body = line.substr(1, star == std::string::npos ? std::string::npos : star - 1);
      m_order.push_back(body);
      const std::string reply = m_script(body, ++m_seen[body]);
      m_inbound.append(reply);
    }
  }

  // Hands the queued replies to the receiver, when one is there.
  void i_Deliver()
  {
    std::lock_guard<std::mutex> deliver(m_deliverLock);
    if (!m_receiver)
      return;
    std::string out;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      out.swap(m_inbound);
    }
    if (!out.empty())
      m_receiver(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  }

public:
  // Every write fails from now on (a line that went away).
  void FailWrites()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failWrites = true;
  }
  int Count(const std::string& body)
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen[body];
  }
  std::vector<std::string> Received()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_order;
  }
  std::vector<int> WriteSizes()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writeSizes;
  }

private:
  Script m_script;
  std::mutex m_lock;  // the record and the queues
  std::mutex m_deliverLock;  // one delivery at a time, none after Stop
  Receiver m_receiver;
  std::string m_pending;
  std::string m_inbound;
  std::map<std::string, int> m_seen;
  std::vector<std::string> m_order;
  std::vector<int> m_writeSizes;
  bool m_failWrites = false;
};

}  // namespace testenv
