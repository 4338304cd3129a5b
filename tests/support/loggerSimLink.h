// The simulated logger in memory as the protocol engine's transport: what the
// engine writes goes straight into the logger's logic, and what the logger
// sends back by then is handed to the engine inside the write. Replies the
// logger sends later (an erase that takes its time, delayed replies) reach the
// engine through the idle pump, which every poll of the engine's waits on the
// main thread calls: the logger runs on the device clock of the thread that
// waits, so no reply depends on how fast another thread is scheduled.
//
// Start puts the link's pump in place of the one installed (the engine waits
// on the main thread) and Stop puts the old one back; only one engine at a
// time is attached to a link.
#pragma once

#include <mutex>
#include <string>

#include "LoggerTransport.h"
#include "devClock.h"
#include "kyIdle.h"
#include "loggerSim.h"

namespace loggersim {

class LoggerSimLink : public LoggerTransport_I {
public:
  explicit LoggerSimLink(LoggerSim& sim) : m_sim(sim) {}
  ~LoggerSimLink() override { Stop(); }
  LoggerSimLink(const LoggerSimLink&) = delete;
  LoggerSimLink& operator=(const LoggerSimLink&) = delete;

  int Write(const void* bytes, uint32_t count) override
  {
    i_Deliver(m_sim.TakeInput(static_cast<const uint8_t*>(bytes), count));
    return int(count);
  }

  void Start(Receiver receiver) override
  {
    {
      std::lock_guard<std::mutex> g(m_deliverLock);
      m_receiver = std::move(receiver);
    }
    m_before = idleHooks().pump;
    idleHooks().pump = [this] { i_Deliver(m_sim.TakeOutput()); };
    i_Deliver(m_sim.TakeOutput());
  }

  void Stop() override
  {
    std::lock_guard<std::mutex> g(m_deliverLock);
    if (!m_receiver)
      return;
    m_receiver = nullptr;
    idleHooks().pump = m_before;
  }

private:

  void i_Deliver(const std::string& bytes)
  {
    if (bytes.empty())
      return;
    std::lock_guard<std::mutex> g(m_deliverLock);
    if (m_receiver)
      m_receiver(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  LoggerSim& m_sim;
  std::mutex m_deliverLock;  // one delivery at a time, none after Stop
  Receiver m_receiver;
  kyHook_T<void()> m_before = idleHooks().pump;
};

}  // namespace loggersim
