/*
 * Builds libcurl handles with fixed checks and limits, points them at a capped memory buffer, and
 * runs them to their end while the caller's idle function keeps being called. A caller makes a
 * handle, sets its own options on it, attaches a sink if the reply is wanted in memory, then
 * performs. The time limits are shared by the whole process and read when a handle is made, so a
 * later change leaves existing handles alone. The easy handle stays the caller's to free.
 */
#include "platHttp.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace plat {

namespace {

std::atomic<long> g_connectS{kHttpConnectTimeoutS};
std::atomic<long> g_stallS{kHttpStallTimeS};

// Both the longest wait in one poll and the least gap between two idle calls.
constexpr int kIdleMs = 50;

size_t WriteToMemory(char* data, size_t size, size_t count, void* user)
{
  HttpMemorySink* sink = static_cast<HttpMemorySink*>(user);
  const size_t bytes = size * count;
  // A reply of exactly cap bytes still fits. This check also covers replies that declare no
  // length.
  if (!sink || !sink->body || sink->body->size() + bytes > sink->cap)
    return 0;  // aborts the transfer
  sink->body->append(data, bytes);
  return bytes;
}

}  // namespace

void SetHttpTimeouts(long connectS, long stallS)
{
  g_connectS = connectS;
  g_stallS = stallS;
}

CURL* HttpNewHandle(const char* protocols, const std::string& caBundle)
{
  static std::once_flag once;
  // The global set-up must be finished before the first handle is made, even when several threads
  // ask at once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
  CURL* curl = curl_easy_init();
  if (!curl)
    return nullptr;
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, g_connectS.load());
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_stallS.load());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caBundle.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());
  return curl;
}

void HttpSetMemorySink(CURL* curl, HttpMemorySink& sink)
{
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToMemory);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // A declared length over the cap fails before anything is kept.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.cap));
}

CURLcode HttpPerform(CURL* curl, void (*idle)())
{
  CURLM* multi = curl_multi_init();
  if (!multi)
    return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_FAILED_INIT;
  }
  // Only libcurl's own word on the transfer counts as its end.
  CURLcode result = CURLE_FAILED_INIT;
  bool done = false;
  auto lastIdle = std::chrono::steady_clock::now();
  while (!done) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
        result = msg->data.result;
        done = true;
      }
    }
    // With nothing running and no completion message, the loop ends with the initial failure code
    // instead of polling for ever.
    if (done || running == 0)
      break;
    curl_multi_poll(multi, nullptr, 0, kIdleMs, nullptr);
    // A busy transfer wakes the poll often; idle still runs about every 50 ms.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastIdle >= std::chrono::milliseconds(kIdleMs)) {
      lastIdle = now;
      idle();
    }
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace plat
