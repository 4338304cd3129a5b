// How a track without a style of its own is shown, on every map and in the
// track list: solid red, 3 pixels wide (what the web map page draws for a line
// whose colour is null). An edit of one property of such a track starts its
// new style from this look, so the other property stays as the user saw it.
#pragma once

#include <cstdint>

struct qelLineLook_S {
  uint8_t red, green, blue;
  int32_t width;
};

inline constexpr qelLineLook_S qelStylelessLineLook{255, 0, 0, 3};
