// The photos and the track the photo benchmarks make: camera-style EXIF
// date texts, JPEG pictures with some detail, a logged track.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kyFileTime.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"

// "YYYY:MM:DD HH:MM:SS" of the moment, in UTC.
inline std::string ExifDate(int64_t unixSeconds)
{
  kyFileTime_S t;
  t.Set(unixSeconds, 0);
  int y, mo, d, h, mi, s;
  t.ToUtc(&y, &mo, &d, &h, &mi, &s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

// A w x h JPEG of a smooth and detailed pattern.
inline std::vector<uint8_t> Jpeg(int w, int h)
{
  plat::Image img;
  std::vector<uint8_t> out;
  if (img.Create(w, h, 3)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = img.Pixel(x, y);
        p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(y * 3), p[2] = uint8_t(x ^ y);
      }
    plat::EncodeImage(img, plat::ImageFormat::Jpeg, out);
  }
  return out;
}

// A logged track "Track" of one point a second from start, heading
// south-east from Sydney.
inline qelLine_C* AddBenchTrack(qelProj_C* proj, int points, int64_t start)
{
  qelType_C* type = proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, false);
  qelLine_C* line = proj->CreateLine(u"Track", type, nullptr, nullptr);
  qelWayPoint_C* after = nullptr;
  for (int i = 0; i < points; ++i) {
    kyFileTime_S t;
    t.Set(start + i, 0);
    after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0),
                                      kyGeoPoint_S(151.2 + i * 1e-5, -33.85 - i * 1e-5, 10), nullptr, t.high,
                                      t.low, 20, after, 0, 0, 0, 0, 0, 0, 0, 0);
    if (i == 0)
      line->SetTime(t.high, t.low);
  }
  return line;
}
