#include "dialogue/picture_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nthroots {
namespace {

// One character of DejaVu Sans (2.37), in thousandths of an em: its advance
// and how far its ink reaches above and below the baseline.
struct Glyph {
  std::int16_t advance;
  std::int16_t ascent;
  std::int16_t descent;
};

// Printable ASCII, from ' ' on. Measured with rsvg-convert at 100 px: the
// advance as the distance between the bars of "|" + 20 copies + "|", less
// that of "||", divided by 20; the ink as the rows with any coverage of the
// glyph alone, plus one row. Rounded up, so a text never takes more room than
// its figure says (kerning only ever narrows these pairs).
constexpr char kFirstTabled = ' ';
constexpr std::array<Glyph, 95> kGlyphs = {{
    {318, 0, 0},      {401, 740, 10},  {460, 740, -440}, {838, 730, 10},   {636, 770, 160},  {950, 760, 30},   //  !"#$%
    {780, 760, 30},   {275, 740, -440}, {390, 770, 150}, {390, 770, 150},  {500, 760, -270}, {838, 640, 10},   // &'()*+
    {318, 140, 130},  {361, 330, -220}, {318, 140, 10},  {337, 740, 110},  {636, 760, 30},   {636, 740, 10},   // ,-./01
    {636, 760, 10},   {636, 760, 30},  {636, 740, 10},   {636, 740, 30},   {636, 760, 30},   {636, 740, 10},   // 234567
    {636, 760, 30},   {636, 760, 30},  {337, 530, 10},   {337, 530, 130},  {838, 600, -30},  {838, 470, -160}, // 89:;<=
    {838, 600, -30},  {531, 760, 10},  {1000, 720, 190}, {711, 740, 10},   {686, 740, 10},   {698, 760, 30},   // >?@ABC
    {770, 740, 10},   {632, 740, 10},  {575, 740, 10},   {775, 760, 30},   {752, 740, 10},   {295, 740, 10},   // DEFGHI
    {295, 740, 210},  {656, 740, 10},  {557, 740, 10},   {863, 740, 10},   {748, 740, 10},   {787, 760, 30},   // JKLMNO
    {603, 740, 10},   {787, 760, 140}, {695, 740, 10},   {635, 760, 30},   {594, 740, 10},   {732, 740, 30},   // PQRSTU
    {684, 740, 10},   {989, 740, 10},  {685, 740, 10},   {611, 740, 10},   {685, 740, 10},   {390, 770, 150},  // VWXYZ[
    {337, 740, 110},  {390, 770, 150}, {838, 740, -440}, {500, -150, 250}, {500, 810, -600}, {613, 570, 30},   // \]^_`a
    {635, 770, 30},   {550, 570, 30},  {635, 770, 30},   {615, 570, 30},   {352, 770, 10},   {635, 570, 220},  // bcdefg
    {634, 770, 10},   {278, 770, 10},  {278, 770, 220},  {579, 770, 10},   {278, 770, 10},   {974, 570, 10},   // hijklm
    {634, 570, 10},   {612, 570, 30},  {635, 570, 220},  {635, 570, 220},  {395, 570, 10},   {521, 570, 30},   // nopqrs
    {392, 720, 10},   {634, 560, 30},  {592, 560, 10},   {818, 560, 10},   {592, 560, 10},   {592, 560, 220},  // tuvwxy
    {525, 560, 10},   {636, 770, 180}, {340, 780, 250},  {636, 770, 180},  {838, 410, -210},                   // z{|}~
}};

// Any other character (the Windows-1252 half, a separator of the locale): as
// wide as an em, as tall as the tallest, as deep as the deepest; the widest
// glyphs of the font's Latin and symbol sets are no wider.
constexpr Glyph kOtherGlyph = {1000, 930, 250};

// Ink past a glyph's advance, at either side: measured the same way, at
// most 60 at the left (J) and 28 at the right (f); one figure for all.
constexpr int kOverhang = 70;

constexpr double kPerEm = 1000.0;

const Glyph& GlyphFor(char byte) {
  const int index = static_cast<unsigned char>(byte) - static_cast<unsigned char>(kFirstTabled);
  if (index < 0 || index >= static_cast<int>(kGlyphs.size())) return kOtherGlyph;
  return kGlyphs[static_cast<std::size_t>(index)];
}

double Width(std::string_view bytes, double size) {
  const TextExtent e = MeasureText(bytes, size);
  return e.width + 2.0 * e.overhang;
}

}  // namespace

TextExtent MeasureText(std::string_view bytes, double size) {
  int advance = 0;
  int ascent = 0;
  int descent = 0;
  for (const char c : bytes) {
    const Glyph& glyph = GlyphFor(c);
    advance += glyph.advance;
    ascent = std::max(ascent, int{glyph.ascent});
    descent = std::max(descent, int{glyph.descent});
  }
  const int overhang = bytes.empty() ? 0 : kOverhang;
  return {advance * size / kPerEm, ascent * size / kPerEm, descent * size / kPerEm, overhang * size / kPerEm};
}

std::vector<std::string> WrapText(std::string_view bytes, double size, double width) {
  // The words; a sign standing alone (" + ", " - ") keeps to the number
  // after it, so no line ends in an operator.
  std::vector<std::string> words;
  bool joins_next = false;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(bytes.find(' ', at), bytes.size());
    const std::string_view word = bytes.substr(at, end - at);
    at = end;
    if (joins_next) {
      words.back() += ' ';
      words.back() += word;
    } else {
      words.emplace_back(word);
    }
    joins_next = word == "+" || word == "-";
  }

  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    const std::string joined = line.empty() ? word : line + ' ' + word;
    if (Width(joined, size) <= width) {
      line = joined;
      continue;
    }
    if (Width(word, size) <= width) {
      lines.push_back(std::move(line));
      line = word;
      continue;
    }
    // A word wider than a line fills the line it starts on and goes on in
    // pieces, each as long as fits (a character at least, so it ends).
    std::string_view rest = word;
    std::string start = line.empty() ? std::string() : line + ' ';
    while (!rest.empty()) {
      // Widths add up character by character (the overhang counts once).
      double taken = start.empty() ? Width(rest.substr(0, 1), size) : Width(start + rest[0], size);
      std::size_t fits = 0;
      while (fits < rest.size() && taken <= width) {
        ++fits;
        if (fits < rest.size()) taken += MeasureText(rest.substr(fits, 1), size).width;
      }
      if (fits == rest.size()) break;
      if (fits == 0 && start.empty()) fits = 1;
      if (fits == 0) {
        lines.push_back(line);  // not one character more fits after it
      } else {
        lines.push_back(start + std::string(rest.substr(0, fits)));
      }
      rest.remove_prefix(fits);
      start.clear();
    }
    line = start + std::string(rest);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace nthroots
