// Growable array of 32-bit integers (the separator table of the narrow string's split).
#pragma once

#include <cstdint>

class kyIntVec_C {
public:
  explicit kyIntVec_C(uint32_t initial);
  ~kyIntVec_C();
  kyIntVec_C(const kyIntVec_C&) = delete;
  kyIntVec_C& operator=(const kyIntVec_C&) = delete;

  // Address of slot i. When i is not below the capacity, the capacity first
  // becomes 2 * i (1 for i 0); when i is not below the count, the count becomes
  // i + 1. Null only when the array cannot grow that far (nothing changes then).
  int32_t* At(uint32_t i);
  // Count 0; capacity and slots kept.
  void Clear() { m_count = 0; }
  // Every slot of the capacity set to value; count = capacity.
  void Fill(int32_t value);

  uint32_t GetCount() const { return m_count; }
  uint32_t GetCapacity() const { return m_capacity; }
  const int32_t* GetData() const { return m_items; }

private:
  int32_t* m_items;
  uint32_t m_count;
  uint32_t m_capacity;
};
