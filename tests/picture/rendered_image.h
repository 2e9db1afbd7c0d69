/*
 * Turns an SVG text into pixels a test can inspect. RenderSvg writes the text to a file, has the
 * converter make a PNG of it through RunQuietly, reads that back and passes it to DecodePng, which
 * fills an Image. The two files lie in the test's temporary directory under names made from the
 * process id. The file helpers also serve tests that check the program's own output files.
 */
#pragma once
// SVG drawn by a real renderer (rsvg-convert, RSVG_CONVERT) and its PNG read
// back with zlib, for the picture tests to look at pixels.

#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace nthroots::testing {

// A file that cannot be opened gives an empty string, which DecodePng refuses as too short.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the bytes have left its buffer before another program is started
// to read them.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// An 8-bit RGBA or RGB PNG, decoded.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes per pixel
  // Rows follow one another without padding: in an image 10 wide, (3, 2) is pixel 23, at byte 92.
  // Nothing checks the range, so x and y must lie inside the image; the pointer holds until rgba
  // is resized.
  const std::uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  }
};

// Each byte goes through an unsigned type first, since a plain char of 0x80 or more may be
// negative and would spread its sign over the higher bits. The caller makes sure four bytes are
// there.
inline std::uint32_t Big32(const std::string& s, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(s[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(s[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(s[at + 2])} << 8) | static_cast<std::uint8_t>(s[at + 3]);
}

// Gathers the header and the compressed data chunk by chunk, inflates them, undoes the row filters
// and widens the result to RGBA. On false the image may already have its new width and height but
// not the pixels to match, so it must not be read.
inline bool DecodePng(const std::string& png, Image& image) {
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::string idat;
  int colour_type = -1;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, which is skipped.
  // The header's 13 bytes of data thus put the second chunk at 8 + 12 + 13 = 33.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = Big32(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) return false;
    if (type == "IHDR") {
      image.width = static_cast<int>(Big32(png, at + 8));
      image.height = static_cast<int>(Big32(png, at + 12));
      if (png[at + 16] != 8) return false;
      colour_type = static_cast<std::uint8_t>(png[at + 17]);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several of these chunks, so they are joined before
      // inflating.
      idat.append(png, at + 8, length);
    }
    at += 12 + length;
  }
  // Without a header the type is still -1, which ends here as 0 channels and is refused like any
  // other unhandled type.
  const std::size_t channels = colour_type == 6 ? 4 : colour_type == 2 ? 3 : 0;
  if (channels == 0) return false;
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t stride = width * channels;
  // Each row has one filter byte ahead of its pixels.
  std::vector<std::uint8_t> raw((stride + 1) * height);
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK) {
    return false;
  }
  std::vector<std::uint8_t> pixels(stride * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &pixels[y * stride];
    // Filters predict from finished bytes, so the row above is taken from pixels, not from raw;
    // neighbours outside the image count as 0.
    const std::uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= channels ? out[i - channels] : 0;
      const int b = up ? up[i] : 0;
      const int c = (up && i >= channels) ? up[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c;
          // The neighbour nearest to p wins, ties going to a, then b. For a = 10, b = 20, c = 15,
          // p is 15 and c is taken.
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return false;
      }
      // The sum wraps at 256, as the format requires: 250 + 10 gives 4.
      out[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  image.rgba.resize(width * height * 4);
  for (std::size_t p = 0; p < width * height; ++p) {
    // An image without alpha becomes fully opaque.
    for (std::size_t ch = 0; ch < 4; ++ch) image.rgba[p * 4 + ch] = ch < channels ? pixels[p * channels + ch] : 255;
  }
  return true;
}

/// Runs a command with its output dropped; its exit code, -1 after a signal
/// or the time limit.
inline int RunQuietly(const std::vector<std::string>& args) {
  const auto run = RunProgram({.program = args[0],
                               .arguments = {args.begin() + 1, args.end()},
                               .input_from = ChildStream::Null(),
                               .output_to = ChildStream::Null()});
  return run.status && !run.status->signalled ? run.status->code : -1;
}

/// The SVG document drawn by rsvg-convert (at its own size); false, with a
/// test failure, when that fails.
inline bool RenderSvg(const std::string& svg, Image& image) {
  // The process id keeps test processes running side by side apart; calls within one process reuse
  // the same two files.
  const std::string base = ::testing::TempDir() + "nthroots_render_" + std::to_string(getpid());
  const std::string svg_path = base + ".svg";
  const std::string png_path = base + ".png";
  WriteFile(svg_path, svg);
  const bool rendered = RunQuietly({RSVG_CONVERT, svg_path, "-o", png_path}) == 0;
  EXPECT_TRUE(rendered) << "rsvg-convert failed on " << svg_path;
  const bool decoded = rendered && DecodePng(ReadFile(png_path), image);
  // A failed run has been reported above, so only a bad PNG after a good run fails here.
  EXPECT_TRUE(!rendered || decoded) << "no PNG from rsvg-convert";
  // After a failure the files stay, so the SVG named in the message can be opened.
  if (decoded) {
    unlink(svg_path.c_str());
    unlink(png_path.c_str());
  }
  return decoded;
}

}  // namespace nthroots::testing
