#pragma once
// The captcha picture: digits drawn with cairo into a PNG kept in memory.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace captcha {

struct ImageOptions {
  int width = 120;
  int height = 50;
  double max_skew = 0.3;  // largest turn of one digit, in radians either way
  int dot_count = 2;      // background dots
};

// PNG bytes of text drawn in "DejaVu Sans" over a light background with a few dots and a line,
// each character turned and shifted a little at random.
common::Result<std::string> DrawPng(std::string_view text, const ImageOptions& options);

}  // namespace captcha
