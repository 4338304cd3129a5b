// Result codes of every device operation and the progress protocol that all
// device layers share. A caller hands a DeviceProgress_S down; each layer
// reports inside [pos, max] and leaves pos at max when it is done, so a
// position of 100 at the end of an operation means no final report is owed.
#pragma once

#include <cstdint>

// The result of every device operation. Plain int so that callers and the
// recorded command results can carry it as is.
typedef int DeviceResult;

enum : int {
  DEVRES_OK = 0,
  DEVRES_NO_CONNECTION = 1,   // port did not open, port number out of range, nothing found, no port attached
  DEVRES_NO_ANSWER = 2,       // a command was not answered (or the answer did not fit)
  DEVRES_READ_FAILED = 3,
  DEVRES_PROJECT_WRITE = 10,
  DEVRES_TEMP_FILE = 11,
  DEVRES_CANCELLED = 12,
  DEVRES_NO_DATA = 13,
  DEVRES_UNKNOWN_DEVICE = 14, // a port answered but no supported model was identified
  DEVRES_AGPS_FETCH = 15,
  DEVRES_AGPS_UPLOAD = 16,
  DEVRES_DEST_WRITE = 17,
  DEVRES_UNSUPPORTED = 18,    // model row or capability missing, family not served
  // The log holds records only in the low-precision layout, which is not
  // read: "The log uses the low-precision layout, which cannot be read."
  DEVRES_UNREAD_LAYOUT = 19,
};

// Progress codes; the extra arguments each one carries are noted.
enum DeviceProgressCode : int {
  DEVPROG_FIRMWARE_HINT = 101, // none
  DEVPROG_ENTRY = 102,         // entry number
  DEVPROG_SECTOR = 103,        // sector number
  DEVPROG_LINE = 104,          // line number
  DEVPROG_SCAN_PORT = 105,     // COM port number
  DEVPROG_READ_LOG = 106,      // none
  DEVPROG_READ_STATUS = 107,   // none
  DEVPROG_CLEAR_LOG = 108,     // none
  DEVPROG_CONFIGURE = 109,     // none
  DEVPROG_TEXT = 110,          // one narrow text
  DEVPROG_INIT_LOGGER = 111,   // none
  DEVPROG_BYTES = 112,         // bytes read, total bytes
  DEVPROG_HOT_START = 113,     // none
  DEVPROG_UPLOAD_DEST = 114,   // none
};

// Position (0..100), user data, progress code, then the code's extra
// arguments (ints, or one const char* for code 110). Returning false asks to
// cancel; only the layers that say so honour it.
typedef bool (*DeviceProgressFn)(int pos, void* userData, int code, ...);

struct DeviceProgress_S {
  int32_t pos = 0;
  int32_t max = 100;
  DeviceProgressFn callback = nullptr;
  void* userData = nullptr;
  // Whether the user has cancelled, asked with the user data and without a
  // report (null: never asked). The waits of a log download ask it on every
  // poll, so that Cancel ends them whatever they wait for.
  bool (*cancelQuery)(void* userData) = nullptr;

  // Also forgets the cancel query: it belongs to the user data it was set with.
  void Init(DeviceProgressFn fn, void* data, int position, int maximum) {
    callback = fn;
    userData = data;
    cancelQuery = nullptr;
    SetRange(position, maximum);
  }

  bool CancelAsked() const { return cancelQuery && cancelQuery(userData); }

  // Position clamped to 0..100, maximum to position..100.
  void SetRange(int position, int maximum) {
    pos = position < 0 ? 0 : (position > 100 ? 100 : position);
    max = maximum < pos ? pos : (maximum > 100 ? 100 : maximum);
  }

  void Finish() { pos = 100; }

  // Report the current position with a code and its extra arguments; true
  // when there is no callback. Callers that honour a cancel test the result.
  template <typename... Args>
  bool Report(int code, Args... args) const {
    return callback ? callback(pos, userData, code, args...) : true;
  }
  template <typename... Args>
  bool ReportAt(int position, int code, Args... args) {
    pos = position;
    return Report(code, args...);
  }
  // Reports a position without making it the record's own.
  template <typename... Args>
  bool ReportPosition(int position, int code, Args... args) const {
    return callback ? callback(position, userData, code, args...) : true;
  }
};
