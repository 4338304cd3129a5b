/*
 * Feeds parsed NMEA sentences from a serial port into one set of position fields. Connect gives
 * the framing a static handler and this object, and that handler passes each sentence to
 * HandleSentence, which stores the values, marks them in m_flags and then calls the client.
 * Accessors such as GetLatLon trust a value only if its flag is set, and Connect clears the flags.
 * Disconnect must not hold m_lock while it closes the port, because the handler needs that lock to
 * finish.
 */
#include "CNmeaReceiver.h"

#include <vector>

#include "PortDiscovery.h"
#include "devClock.h"
#include "kyFormat.h"

CNmeaReceiver& g_NmeaReceiver()
{
  // The object is never deleted, so its destructor does not run at process exit. The static
  // initialisation makes the first call safe from several threads.
  static CNmeaReceiver* receiver = new CNmeaReceiver;
  return *receiver;
}

CNmeaReceiver::CNmeaReceiver()
{
  m_connectMs = m_lastSentenceMs = devNowMs();
}

CNmeaReceiver::~CNmeaReceiver()
{
  Disconnect();
}

// When already connected, the new port, client and user are ignored. Otherwise the candidates are
// tried in order and the first that opens is used.
bool CNmeaReceiver::Connect(int comNumber, NmeaClientFn client, void* user)
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_framing)
      return true;
  }
  std::vector<uint32_t> candidates;
  if (comNumber > 0) {
    candidates.push_back(static_cast<uint32_t>(comNumber));
  } else {
    FindPortsByDeviceName(u"Prolific", candidates);
    // The second name is searched only if the first finds no port at all, not when its ports fail
    // to open.
    if (candidates.empty())
      FindPortsByDeviceName(u"USB-Serial Cable", candidates);
  }
  HsComPort_S* opened = nullptr;
  NmeaFraming_S& framing = NmeaProcessFraming();
  for (uint32_t com : candidates) {
    framing.enabled.store(false, std::memory_order_release);
    // Handler and object are set before the port is opened, because sentences can arrive as soon
    // as the reader runs.
    framing.Reset(&CNmeaReceiver::SentenceHandler, this);
    uint32_t err = 0;
    // The open call counts ports from 0, so COM3 is passed as 2.
    int rc = HsCOMOpenPort(static_cast<int>(com) - 1, &framing, &opened, &err);
    if (rc == HSCOM_OK)
      break;
    opened = nullptr;
    HsDebugOut(kyFmtA("HsCOMOpenPort rc=0x%x err=0x%x\n", rc, err).c_str());
  }
  // The lock is taken only after opening. A sentence handled before this point finds no client,
  // and the flags it set are cleared below.
  std::lock_guard<std::mutex> g(m_lock);
  if (opened) {
    m_framing = &framing;
    m_port = opened;
    m_client = client;
    m_user = user;
    m_connectMs = m_lastSentenceMs = devNowMs();
    m_secondsToLast = 0;
  }
  // This also runs when no port opened. Cleared flags hide old values from the accessors that
  // check them; GetDop and GetSatellites return the stored numbers regardless.
  m_year = -1;
  m_day = m_month = 0;
  m_flags = 0;
  m_updated = true;
  return opened != nullptr;
}

// m_port is taken out under the lock, so a second call finds null and closes nothing. Flags and
// values stay, so the last position can still be read afterwards.
void CNmeaReceiver::Disconnect()
{
  HsComPort_S* port;
  {
    std::lock_guard<std::mutex> g(m_lock);
    port = m_port;
    m_port = nullptr;
  }
  // The reader is stopped outside the lock: its handler takes the lock.
  if (port)
    HsCOMClosePort(port);
  std::lock_guard<std::mutex> g(m_lock);
  // Cleared only after the close, so IsConnected stays true and the client can still be called
  // until the reader has stopped.
  m_framing = nullptr;
  m_client = nullptr;
}

bool CNmeaReceiver::IsConnected() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_framing != nullptr;
}

void CNmeaReceiver::SentenceHandler(NmeaFraming_S* state, int kind, const void* record, void* user)
{
  static_cast<CNmeaReceiver*>(user)->HandleSentence(state, kind, record);
}

// With 1234 stored, 1235 is turned back to 1234, while 1236 is accepted and stored. A negative
// stored fraction means there is nothing to compare with yet. GGA and RMC share the stored
// fraction.
void CNmeaReceiver::i_Smooth(NmeaFraming_S* state, NmeaCoord_S& lat)
{
  // A latitude that creeps up by one ten-thousandth of a minute is the
  // receiver's jitter: keep the previous value.
  if (!state)
    return;
  if (state->lastLatFraction >= 0 && lat.fraction == state->lastLatFraction + 1)
    lat.fraction = state->lastLatFraction;
  else
    state->lastLatFraction = lat.fraction;
}

// Sentence times carry no date here, so the date kept from RMC is added: year 24 becomes 2024.
// Without a date m_time is left alone. The caller holds m_lock.
bool CNmeaReceiver::i_FormTime(const NmeaTime_S& t)
{
  if (m_year < 0)
    return false;
  m_time.year = 2000 + m_year;
  m_time.month = m_month;
  m_time.day = m_day;
  m_time.hour = t.hour;
  m_time.minute = t.minute;
  m_time.second = t.second;
  return true;
}

void CNmeaReceiver::HandleSentence(NmeaFraming_S* state, int kind, const void* record)
{
  bool notify = false;
  std::u16string raw;
  NmeaClientFn client;
  void* user;
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_updated = true;
    switch (kind) {
    case NMEA_GGA: {
      // Copied because i_Smooth may change the latitude and the record is const.
      NmeaGGA_S r = *static_cast<const NmeaGGA_S*>(record);
      // A sentence without a fix leaves the position alone but still counts as received: m_updated
      // and the time of the last sentence change.
      if (r.fixQuality == 0)
        break;
      i_Smooth(state, r.lat);
      m_lat = r.lat.Degrees();
      m_lon = r.lon.Degrees();
      m_flags |= kLat | kLon;
      if (i_FormTime(r.time))
        m_flags |= kTime;
      m_hdop = static_cast<float>(r.hdop);
      m_altitude = static_cast<float>(r.altitude);
      m_satellites = r.satellites;
      m_flags |= kHdop | kAltitude | kSatellites;
      notify = true;
      break;
    }
    case NMEA_GSA: {
      // Only the dilutions the sentence carries replace the stored ones.
      const auto& r = *static_cast<const NmeaGSA_S*>(record);
      if (r.hasPdop) {
        m_pdop = static_cast<float>(r.pdop);
        m_flags |= kPdop;
      }
      if (r.hasHdop) {
        m_hdop = static_cast<float>(r.hdop);
        m_flags |= kHdop;
      }
      if (r.hasVdop) {
        m_vdop = static_cast<float>(r.vdop);
        m_flags |= kVdop;
      }
      notify = m_pdop >= 50 && (m_hdop >= 1.2f || m_vdop >= 3.0f);
      break;
    }
    case NMEA_RMC: {
      NmeaRMC_S r = *static_cast<const NmeaRMC_S*>(record);
      if (r.status != 'A')
        break;
      i_Smooth(state, r.lat);
      if (i_FormTime(r.time))
        m_flags |= kTime;
      m_lat = r.lat.Degrees();
      m_lon = r.lon.Degrees();
      // With 12 knots stored, a reading of 22 is replaced by 12, and 12 remains the value for the
      // next comparison.
      double speed = r.speedKnots;
      if (state) {
        // A jump of exactly ten knots is a known glitch of these receivers.
        if (state->hasRmcSpeed && speed == state->lastRmcSpeed + 10.0)
          speed = state->lastRmcSpeed;
        else
          state->lastRmcSpeed = speed;
        state->hasRmcSpeed = true;
      }
      m_speed = static_cast<float>(speed);
      m_course = static_cast<float>(r.course);
      m_flags |= kLat | kLon | kSpeed | kCourse;
      m_day = r.day;
      m_month = r.month;
      // RMC is the only source of the date, so kTime cannot be set before a valid one has come.
      m_year = r.year;
      notify = true;
      break;
    }
    // GLL updates the position without notifying the client; the accessors show the change.
    case NMEA_GLL: {
      const auto& r = *static_cast<const NmeaGLL_S*>(record);
      if (r.status != 'A')
        break;
      if (i_FormTime(r.time))
        m_flags |= kTime;
      m_lat = r.lat.Degrees();
      m_lon = r.lon.Degrees();
      m_flags |= kLat | kLon;
      break;
    }
    case NMEA_VTG: {
      const auto& r = *static_cast<const NmeaVTG_S*>(record);
      if (m_course != 0) {
        m_course = static_cast<float>(r.trueTrack);
        m_flags |= kCourse;
      }
      break;
    }
    case NMEA_RAW: {
      // The step through uint8_t stops sign extension where char is signed: byte 0xB0 becomes
      // 0x00B0, not 0xFFB0.
      for (const char* p = static_cast<const char*>(record); *p; ++p)
        raw += static_cast<char16_t>(static_cast<uint8_t>(*p));
      break;
    }
    default:
      break;
    }
    m_lastSentenceMs = devNowMs();
    m_secondsToLast = (m_lastSentenceMs - m_connectMs) / 1000;
    // Copied under the lock so that the call below can run without it.
    client = m_client;
    user = m_user;
  }
  if (!client)
    return;
  if (kind == NMEA_RAW)
    client(1, user, raw.c_str());
  else if (notify)
    client(0, user, nullptr);
}

bool CNmeaReceiver::GetLatLon(double& latitude, double& longitude) const
{
  std::lock_guard<std::mutex> g(m_lock);
  bool ok = (m_flags & (kLat | kLon)) == (kLat | kLon);
  latitude = ok ? m_lat : 0;
  longitude = ok ? m_lon : 0;
  return ok;
}

bool CNmeaReceiver::GetAltitude(double& altitude) const
{
  std::lock_guard<std::mutex> g(m_lock);
  bool ok = (m_flags & kAltitude) != 0;
  altitude = ok ? m_altitude : 0;
  return ok;
}

bool CNmeaReceiver::GetSpeedKmh(float& speed) const
{
  std::lock_guard<std::mutex> g(m_lock);
  bool ok = (m_flags & kSpeed) != 0;
  // One knot is 1.852 km/h, so 10 knots give 18.52.
  speed = ok ? m_speed * 1.852f : 0;
  return ok;
}

bool CNmeaReceiver::GetHeading(float& course) const
{
  std::lock_guard<std::mutex> g(m_lock);
  bool ok = (m_flags & kCourse) != 0;
  course = ok ? m_course : 0;
  return ok;
}

bool CNmeaReceiver::GetTime(NmeaFixTime_S& time) const
{
  std::lock_guard<std::mutex> g(m_lock);
  bool ok = (m_flags & kTime) != 0;
  time = ok ? m_time : NmeaFixTime_S();
  return ok;
}

// Each point covers 45 degrees around its centre and includes its upper bound: 22.5 is N, 22.6 is
// NE. North is split, so values above 337.5 fall through to N again.
const char16_t* CNmeaReceiver::CompassText(double c)
{
  if (c <= 22.5) return u"N";
  if (c <= 67.5) return u"NE";
  if (c <= 112.5) return u"E";
  if (c <= 157.5) return u"SE";
  if (c <= 202.5) return u"S";
  if (c <= 247.5) return u"SW";
  if (c <= 292.5) return u"W";
  if (c <= 337.5) return u"NW";
  return u"N";
}

std::u16string CNmeaReceiver::GetCompassText() const
{
  float course;
  if (!GetHeading(course))
    return u"--";
  return CompassText(course);
}

uint32_t CNmeaReceiver::GetFlags() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_flags;
}

void CNmeaReceiver::GetDop(float& pdop, float& hdop, float& vdop) const
{
  std::lock_guard<std::mutex> g(m_lock);
  pdop = m_pdop;
  hdop = m_hdop;
  vdop = m_vdop;
}

int CNmeaReceiver::GetSatellites() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_satellites;
}

bool CNmeaReceiver::GetUpdated() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_updated;
}

void CNmeaReceiver::ClearUpdated()
{
  std::lock_guard<std::mutex> g(m_lock);
  m_updated = false;
}

int64_t CNmeaReceiver::GetSecondsToLastSentence() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_secondsToLast;
}

int64_t CNmeaReceiver::GetSilenceMs() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return devNowMs() - m_lastSentenceMs;
}

int CNmeaReceiver::GetChecksumErrors() const
{
  std::lock_guard<std::mutex> g(m_lock);
  // The counter belongs to the framing, so it reads 0 when not connected.
  return m_framing ? m_framing->checksumErrors.load(std::memory_order_relaxed) : 0;
}
