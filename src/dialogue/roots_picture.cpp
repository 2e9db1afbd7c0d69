/*
 * Turns a parsed command line into one SVG document, built front to back as a string. The roots
 * are computed first, and the modulus of root 0 fixes a single scale for the whole drawing. Panel,
 * title, axes, circle, marks, numbers and note are then appended in that order, which is also the
 * painting order, so later items cover earlier ones. Shown text is escaped on its way in, while
 * markup and attribute strings go in as they are.
 */
#include "dialogue/roots_picture.h"

#include <cmath>
#include <string_view>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "dialogue/calculation.h"
#include "dialogue/command_line.h"
#include "text/charset.h"
#include "text/number_format.h"
#include "text/shortest_text.h"

namespace nthroots {
namespace {

// Colours with enough contrast on the picture's own light panel.
constexpr std::string_view kPanel = "#fdfdfb";
constexpr std::string_view kFrame = "#8a8a8a";
constexpr std::string_view kAxis = "#4a4a4a";
constexpr std::string_view kCircle = "#2a6fb0";
constexpr std::string_view kMark = "#c0392b";
constexpr std::string_view kText = "#1a1a1a";

constexpr std::int32_t kMaxRimmedMarks = 180;
constexpr double kAxisWidth = 1.5;
// 240 units each way from the centre (260, 320): the axes span x 20 to 500 and y 80 to 560, inside
// the 520 by 580 picture.
constexpr double kAxisReach = kRootsCircleRadius + 40.0;  // axes run past the circle
constexpr double kLabelDistance = 18.0;                   // root numbers outside their mark

/// A coordinate to two decimals, "." whatever the locale.
std::string Coordinate(double v) { return FormatShortest(std::round(v * 100.0) / 100.0 + 0.0); }

/// The program's bytes as XML text: each byte as the character it shows,
/// markup characters escaped.
std::string XmlText(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // GlyphOf never yields a control character, most of which XML 1.0 forbids, so every byte can
      // stand in the document.
      default: AppendUtf8(out, GlyphOf(static_cast<std::uint8_t>(c)));
    }
  }
  return out;
}

// An append-only buffer: calls must come in document order, and the caller closes each element it
// opens with Raw.
class Svg {
 public:
  void Raw(std::string_view text) { out_ += text; }
  void Number(double v) { out_ += Coordinate(v); }
  void Attribute(std::string_view name, double v) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    Number(v);
    out_ += '"';
  }
  // The value is not escaped, so it must hold no quote, ampersand or less-than sign.
  void Attribute(std::string_view name, std::string_view v) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += v;
    out_ += '"';
  }
  void Line(double x1, double y1, double x2, double y2, std::string_view colour, double width) {
    Raw("<line");
    Attribute("x1", x1);
    Attribute("y1", y1);
    Attribute("x2", x2);
    Attribute("y2", y2);
    Attribute("stroke", colour);
    Attribute("stroke-width", width);
    Raw("/>\n");
  }
  // Escapes the text itself; text escaped beforehand would show its entities literally.
  void Text(double x, double y, std::string_view anchor, double size, std::string_view text) {
    Raw("<text");
    Attribute("x", x);
    Attribute("y", y);
    Attribute("text-anchor", anchor);
    Attribute("font-size", size);
    Raw(">");
    Raw(XmlText(text));
    Raw("</text>\n");
  }
  // Moves the buffer out, so this is the last call on an object.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

std::string RootsPicture(const CommandLine& command) {
  const std::string title = CalculationHeader(command.RootIndex, command.Z, command.Digits);
  // A copy, because the conversion changes its argument; the title above keeps the number as it
  // was given.
  TComplex z = command.Z;
  ToComputationForm(z);
  const TComplexRoots roots = ComputeRoots(z, command.RootIndex, FormNames[1]);
  const std::int32_t n = roots.size();
  // Every root lies on one circle; its radius sets the scale.
  const double rho = n > 0 ? std::hypot(roots[0].A, roots[0].B) : 0.0;
  const bool drawable = std::isfinite(rho);
  // Zero stands for a circle without radius and avoids a division by zero. With rho = 2 the scale
  // is 100, so the root 2 + 0i lands at x = 460.
  const double scale = drawable && rho > 0.0 ? kRootsCircleRadius / rho : 0.0;
  const double cx = kPlaneCentreX;
  const double cy = kPlaneCentreY;

  Svg svg;
  svg.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\"");
  svg.Attribute("width", kPictureWidth);
  svg.Attribute("height", kPictureHeight);
  svg.Raw(" viewBox=\"0 0 ");
  svg.Number(kPictureWidth);
  svg.Raw(" ");
  svg.Number(kPictureHeight);
  svg.Raw("\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n<title>");
  svg.Raw(XmlText(title));
  svg.Raw("</title>\n");
  // The half-unit inset keeps the one-unit stroke wholly inside the picture.
  svg.Raw("<rect x=\"0.5\" y=\"0.5\"");
  svg.Attribute("width", kPictureWidth - 1.0);
  svg.Attribute("height", kPictureHeight - 1.0);
  svg.Raw(" rx=\"8\"");
  svg.Attribute("fill", kPanel);
  svg.Attribute("stroke", kFrame);
  svg.Raw("/>\n<g");
  svg.Attribute("fill", kText);
  svg.Raw(">\n");
  svg.Text(cx, 34.0, "middle", 15.0, title);

  // The axes, with the modulus of the roots marked on the positive ones.
  svg.Line(cx - kAxisReach, cy, cx + kAxisReach, cy, kAxis, kAxisWidth);
  svg.Line(cx, cy + kAxisReach, cx, cy - kAxisReach, kAxis, kAxisWidth);
  svg.Text(cx + kAxisReach, cy - 6.0, "end", 13.0, "Re");
  svg.Text(cx + 6.0, cy - kAxisReach + 12.0, "start", 13.0, "Im");
  svg.Raw("</g>\n");

  // The axes' group is already closed here, so only the svg element is left to close.
  if (!drawable) {
    svg.Text(cx, cy + 40.0, "middle", 13.0, "The roots lie beyond every finite scale.");
    svg.Raw("</svg>\n");
    return svg.Take();
  }
  if (scale > 0.0) {
    svg.Raw("<circle");
    svg.Attribute("cx", cx);
    svg.Attribute("cy", cy);
    svg.Attribute("r", kRootsCircleRadius);
    svg.Raw(" fill=\"none\"");
    svg.Attribute("stroke", kCircle);
    svg.Raw(" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n");
    const std::string modulus = FormatFixed(rho, command.Digits);
    svg.Raw("<g");
    svg.Attribute("fill", kText);
    svg.Raw(">\n");
    svg.Line(cx + kRootsCircleRadius, cy - 4.0, cx + kRootsCircleRadius, cy + 4.0, kAxis, 1.0);
    svg.Text(cx + kRootsCircleRadius + 4.0, cy + 16.0, "start", 12.0, modulus);
    svg.Raw("</g>\n");
  }

  // At most kMaxPictureMarks marks, spread evenly over the roots.
  const std::int32_t marks = n < kMaxPictureMarks ? n : kMaxPictureMarks;
  const bool numbered = n <= kMaxNumberedMarks;
  const double mark_radius = n <= kMaxNumberedMarks ? 6.0 : (n <= kMaxRimmedMarks ? 4.0 : 2.5);
  svg.Raw("<g");
  svg.Attribute("fill", kMark);
  // A light rim keeps close marks apart; dense marks go without it, so
  // their ring stays the marks' colour.
  svg.Raw(n <= kMaxRimmedMarks ? " stroke=\"#ffffff\" stroke-width=\"1\">\n" : ">\n");
  // Numbers are collected apart because inside the marks' group they would inherit its fill and
  // rim; appended later, they also lie over the marks.
  Svg label_svg;
  for (std::int32_t i = 0; i < marks; ++i) {
    // The product needs 64 bits: 719 times a large n overflows 32. With n = 1000, i = 719 picks k
    // = 998; up to 720 roots k equals i.
    const std::int32_t k = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * n / marks);
    const TComplex root = roots[k];
    const double x = cx + root.A * scale;
    // SVG's y grows downwards, hence the minus sign.
    const double y = cy - root.B * scale;
    // For an extremely small rho the scale overflows to infinity, and the products become infinite
    // or NaN; such marks are left out.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    svg.Raw("<circle");
    svg.Attribute("cx", x);
    svg.Attribute("cy", y);
    svg.Attribute("r", mark_radius);
    svg.Raw("/>\n");
    // At scale 0 all marks share the centre, and their numbers would be printed on top of each
    // other.
    if (numbered && scale > 0.0) {
      const double direction = std::atan2(root.B, root.A);
      const double lx = x + kLabelDistance * std::cos(direction);
      // The number moves outwards along the root's own direction; the extra 4 lowers the baseline
      // so that the digits sit level with the mark. A mark at (460, 320) gets its number at (478,
      // 324).
      const double ly = y - kLabelDistance * std::sin(direction) + 4.0;
      label_svg.Text(lx, ly, "middle", 12.0, FormatInteger(std::int64_t{k} + 1));
    }
  }
  svg.Raw("</g>\n<g");
  svg.Attribute("fill", kText);
  svg.Raw(">\n");
  svg.Raw(label_svg.Take());
  std::string note;
  // More than 720 roots get the first note, 37 to 720 the second, and up to 36 none.
  if (n > marks) {
    note = FormatInteger(marks) + " of the " + FormatInteger(n) + " roots are drawn, evenly spread.";
  } else if (!numbered) {
    note = FormatInteger(n) + " roots; too many to number.";
  }
  if (!note.empty()) svg.Text(cx, kPictureHeight - 14.0, "middle", 12.0, note);
  svg.Raw("</g>\n</svg>\n");
  return svg.Take();
}

}  // namespace nthroots
