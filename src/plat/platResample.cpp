// Resampling, our own: separable, one weight table per direction. A
// direction that shrinks gives each target pixel the source pixels its area
// covers, each weighted by the part of it that lies inside (an exact box
// filter); a direction that grows interpolates linearly between the two
// nearest source pixels. Rows are resampled across once each and kept in a
// small ring while the target rows that need them are made, so memory stays
// at a few rows whatever the picture's size.
#include <cmath>
#include <cstring>
#include <vector>

#include "platImage.h"

namespace plat {

namespace {

struct Tap {
  int index;
  float weight;
};

// For each target position: where its taps start in `taps` and how many it has.
struct Axis {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<Tap> taps;
  int maxTaps = 0;
};

void BuildAxis(int srcLen, int dstLen, Axis& axis)
{
  axis.first.resize(size_t(dstLen));
  axis.count.resize(size_t(dstLen));
  axis.taps.clear();
  double scale = double(srcLen) / dstLen;
  for (int i = 0; i < dstLen; ++i) {
    axis.first[size_t(i)] = int(axis.taps.size());
    if (scale >= 1.0) {
      double lo = i * scale, hi = (i + 1) * scale;
      int j0 = int(std::floor(lo)), j1 = int(std::ceil(hi));
      if (j1 > srcLen) j1 = srcLen;
      for (int j = j0; j < j1; ++j) {
        double a = j > lo ? j : lo, b = j + 1 < hi ? j + 1 : hi;
        if (b > a) axis.taps.push_back({j, float((b - a) / scale)});
      }
    } else {
      double center = (i + 0.5) * scale - 0.5;
      int j = int(std::floor(center));
      double f = center - j;
      if (j < 0) {
        j = 0;
        f = 0;
      }
      if (j >= srcLen - 1) {
        j = srcLen - 1;
        f = 0;
      }
      axis.taps.push_back({j, float(1.0 - f)});
      if (f > 0) axis.taps.push_back({j + 1, float(f)});
    }
    int n = int(axis.taps.size()) - axis.first[size_t(i)];
    axis.count[size_t(i)] = n;
    if (n > axis.maxTaps) axis.maxTaps = n;
  }
}

// One source row resampled across, colours weighted by alpha when there is one.
void ResampleRow(const uint8_t* src, int channels, const Axis& axis, int dstWidth, float* out)
{
  for (int x = 0; x < dstWidth; ++x, out += channels) {
    float acc[4] = {0, 0, 0, 0};
    const Tap* t = axis.taps.data() + axis.first[size_t(x)];
    for (int k = 0; k < axis.count[size_t(x)]; ++k) {
      const uint8_t* p = src + size_t(t[k].index) * channels;
      if (channels == 4) {
        float wa = t[k].weight * p[3];
        acc[0] += wa * p[0];
        acc[1] += wa * p[1];
        acc[2] += wa * p[2];
        acc[3] += wa;
      } else {
        acc[0] += t[k].weight * p[0];
        acc[1] += t[k].weight * p[1];
        acc[2] += t[k].weight * p[2];
      }
    }
    for (int c = 0; c < channels; ++c) out[c] = acc[c];
  }
}

inline uint8_t ToByte(float v)
{
  v += 0.5f;
  return uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v);
}

}  // namespace

ImageResult Resample(const Image& src, int width, int height, Image& dst)
{
  if (&src == &dst || src.IsEmpty() || width < 1 || height < 1)
    return ImageResult::Fail(ImageStatus::BadArgument, "bad picture or size");
  try {
    Axis ax, ay;
    BuildAxis(src.Width(), width, ax);
    BuildAxis(src.Height(), height, ay);
    int ch = src.Channels();
    int ring = ay.maxTaps;
    std::vector<float> rows(size_t(ring) * size_t(width) * ch);
    std::vector<int> held(size_t(ring), -1);
    std::vector<float> acc(size_t(width) * ch);
    if (!dst.Create(width, height, ch)) return ImageResult::Fail(ImageStatus::NoMemory);
    for (int y = 0; y < height; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      const Tap* t = ay.taps.data() + ay.first[size_t(y)];
      for (int k = 0; k < ay.count[size_t(y)]; ++k) {
        // The source rows of one target row are consecutive and move forward,
        // so a ring of maxTaps rows never drops a row still needed.
        int j = t[k].index, slot = j % ring;
        float* row = rows.data() + size_t(slot) * width * ch;
        if (held[size_t(slot)] != j) {
          ResampleRow(src.Row(j), ch, ax, width, row);
          held[size_t(slot)] = j;
        }
        float w = t[k].weight;
        for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * row[i];
      }
      uint8_t* d = dst.Row(y);
      for (int x = 0; x < width; ++x) {
        const float* a = acc.data() + size_t(x) * ch;
        uint8_t* p = d + size_t(x) * ch;
        if (ch == 4) {
          // a[3] is the sum of weight times alpha: colours come back un-weighted.
          float alpha = a[3];
          for (int c = 0; c < 3; ++c) p[c] = alpha > 0 ? ToByte(a[c] / alpha) : 0;
          p[3] = ToByte(alpha);
        } else {
          for (int c = 0; c < 3; ++c) p[c] = ToByte(a[c]);
        }
      }
    }
  } catch (...) {
    dst.Clear();
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  return ImageResult();
}

}  // namespace plat
