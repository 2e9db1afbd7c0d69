#pragma once
// Text in the picture of the roots: how much room a text takes in the
// picture's font, and a long text broken into lines that fit a width. The
// picture is laid out from these figures alone, so they are the font's own
// and never too small. Pure.

#include <string>
#include <string_view>
#include <vector>

namespace nthroots {

/// The font family the picture names; the figures below are the first one's.
inline constexpr std::string_view kPictureFontFamily = "DejaVu Sans, Verdana, sans-serif";

/// Where a text draws, in user units at its font size: the advance from its
/// start to its end, the ink above and below its baseline, and how far ink
/// may reach past the start and the end (a "J" leans left, an "f" right).
struct TextExtent {
  double width = 0.0;
  double ascent = 0.0;
  double descent = 0.0;
  double overhang = 0.0;
};

/// The extent of bytes of the program's character set (each drawn as
/// GlyphOf shows it) at a font size. A character outside the table counts as
/// a full em wide and as tall as the tallest.
TextExtent MeasureText(std::string_view bytes, double size);

/// The text in lines whose ink is no wider than width at a font size
/// (overhang included): broken at blanks
/// (a run of blanks at a break is left out), and inside a word only where
/// the word alone is wider than a line.
std::vector<std::string> WrapText(std::string_view bytes, double size, double width);

}  // namespace nthroots
