/*
 * Draws the picture before storing its answer, so a failed drawing leaves no key behind, and
 * returns an id only once its answer is stored.
 */
#include "common/captcha/captcha.h"

#include "common/captcha/random_text.h"
#include "framework/text/base64.h"

namespace captcha {

Generated Captcha::Generate() const {
  auto id = RandomText(kIdLength, kLettersAndDigits);
  auto answer = RandomText(kAnswerLength, kDigits);
  if (!id || !answer) return {};
  auto png = DrawPng(*answer, options_);
  if (!png.ok()) return {};
  if (!store_.Set(*id, *answer).ok()) return {};
  return Generated{std::move(*id), kPngDataUrlPrefix + text::Base64Encode(*png)};
}

}  // namespace captcha
