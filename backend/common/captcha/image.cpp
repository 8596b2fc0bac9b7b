/*
 * Draws a short text as a noisy picture and returns it as PNG bytes without touching a file.
 * DrawPng paints in layers, each over the last: light background, dots, characters in equal cells,
 * then one curve. Each call makes its own Jitter, which supplies the random positions, turns and
 * colours for that picture. Drawing calls are not checked one by one, because a cairo context
 * remembers its first error; one status check before encoding covers them.
 */
#include "common/captcha/image.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "common/captcha/random_text.h"

namespace captcha {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Cairo delivers the PNG in several chunks, so each call must append to the string behind closure.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Layout noise only; the answer itself comes from the system's random source.
class Jitter {
 public:
  Jitter() {
    std::array<uint32_t, 4> seed{};
    // Only the layout depends on this seed, so a failing source gives a repeatable layout instead
    // of an error.
    if (!RandomBytes(seed.data(), sizeof seed)) seed = {0x5eed, 1, 2, 3};
    std::seed_seq seq(seed.begin(), seed.end());
    engine_.seed(seq);
  }
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(engine_); }

 private:
  std::mt19937 engine_;
};

// Each channel stays at or below 0.55 while the background's is at least 0.88, so strokes stand
// out.
void SetDarkColour(cairo_t* cr, Jitter& jitter) {
  cairo_set_source_rgb(cr, jitter.Uniform(0.05, 0.55), jitter.Uniform(0.05, 0.55),
                       jitter.Uniform(0.05, 0.55));
}

}  // namespace

common::Result<std::string> DrawPng(std::string_view text, const ImageOptions& options) {
  if (options.width <= 0 || options.height <= 0) return common::MakeError("captcha: bad size");
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, options.width, options.height));
  // Cairo returns a surface in an error state rather than null, so the status has to be asked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return common::MakeError("captcha: cannot create the image");
  std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
  Jitter jitter;
  const double w = options.width;
  const double h = options.height;

  cairo_set_source_rgb(cr.get(), jitter.Uniform(0.88, 1.0), jitter.Uniform(0.88, 1.0),
                       jitter.Uniform(0.88, 1.0));
  cairo_paint(cr.get());

  for (int i = 0; i < options.dot_count; ++i) {
    SetDarkColour(cr.get(), jitter);
    cairo_arc(cr.get(), jitter.Uniform(0, w), jitter.Uniform(0, h), jitter.Uniform(1.5, 4.0), 0,
              2 * M_PI);
    cairo_fill(cr.get());
  }

  cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr.get(), h * 0.68);
  // For 120 pixels and four characters a cell is 30 wide, with centres at 15, 45, 75 and 105, each
  // moved by up to 3. Empty text must not divide by zero.
  const double cell = text.empty() ? w : w / static_cast<double>(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Each byte is drawn as its own string, so text must be ASCII; a multi-byte character would be
    // split.
    char glyph[2] = {text[i], '\0'};
    cairo_text_extents_t ext;
    cairo_text_extents(cr.get(), glyph, &ext);
    cairo_save(cr.get());
    const double cx =
        cell * (static_cast<double>(i) + 0.5) + jitter.Uniform(-cell * 0.1, cell * 0.1);
    const double cy = h / 2 + jitter.Uniform(-h * 0.08, h * 0.08);
    // Moving the origin before rotating turns the character about its own centre instead of the
    // picture's corner.
    cairo_translate(cr.get(), cx, cy);
    cairo_rotate(cr.get(), jitter.Uniform(-options.max_skew, options.max_skew));
    SetDarkColour(cr.get(), jitter);
    // Puts the middle of the inked box on the origin: with x_bearing 2 and width 20 the pen starts
    // at -12 and the ink spans -10 to 10.
    cairo_move_to(cr.get(), -(ext.x_bearing + ext.width / 2), -(ext.y_bearing + ext.height / 2));
    cairo_show_text(cr.get(), glyph);
    cairo_restore(cr.get());
  }

  // One thin curve across the digits makes a plain template match harder.
  SetDarkColour(cr.get(), jitter);
  cairo_set_line_width(cr.get(), 1.5);
  cairo_move_to(cr.get(), 0, jitter.Uniform(h * 0.3, h * 0.7));
  cairo_curve_to(cr.get(), w * 0.33, jitter.Uniform(0, h), w * 0.66, jitter.Uniform(0, h), w,
                 jitter.Uniform(h * 0.3, h * 0.7));
  cairo_stroke(cr.get());

  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    return common::MakeError(std::string("captcha: ") +
                             cairo_status_to_string(cairo_status(cr.get())));
  cairo_surface_flush(surface.get());
  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), AppendPng, &png) != CAIRO_STATUS_SUCCESS)
    return common::MakeError("captcha: cannot write the PNG");
  return png;
}

}  // namespace captcha
