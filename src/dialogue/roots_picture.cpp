#include "dialogue/roots_picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "dialogue/calculation.h"
#include "dialogue/command_line.h"
#include "dialogue/picture_text.h"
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
constexpr std::string_view kNumber = "#9b2c20";  // a root's number, in its mark's hue

constexpr double kPi = 3.14159265358979323846;

// Every text keeps this far inside the panel's edge, and a label this far
// from anything else that is drawn.
constexpr double kTextMargin = 14.0;
constexpr double kLabelGap = 2.0;

// The title's band above the plane; its lines are centred on
// kTitleMiddle while that keeps them in the band.
constexpr double kTitleTop = 10.0;
constexpr double kTitleBottom = 86.0;
constexpr double kTitleMiddle = 30.0;
constexpr double kTitleWidth = kPictureWidth - 2.0 * kTextMargin;
constexpr double kTitleLargest = 15.0;
constexpr double kTitleOneLineSmallest = 12.0;
constexpr double kTitleSmallest = 7.0;
constexpr double kTitleSizeStep = 0.5;
constexpr double kLineSpacing = 1.2;  // baseline to baseline, in ems
constexpr char kEllipsis = '\x85';    // "..." as one character of the program's set

constexpr double kAxisWidth = 1.5;
constexpr double kAxisReach = kRootsCircleRadius + 28.0;  // the axes run past the circle
constexpr double kAxisNameSize = 13.0;
constexpr double kAxisNameOffset = 6.0;  // "Re" above its axis, "Im" beside its axis
constexpr double kCircleWidth = 1.5;
constexpr double kTickHalf = 4.0;
constexpr double kTickWidth = 1.0;

// The scale: the roots' modulus at the tick where the circle meets each
// positive axis, inside the circle, where no mark or root number stands.
constexpr double kScaleSize = 12.0;
constexpr double kScaleSmallest = 7.0;
constexpr double kScaleInset = 12.0;        // from the tick, towards the centre
constexpr double kScaleAxisDistance = 6.0;  // from the axis it belongs to

constexpr double kNumberSize = 12.0;
constexpr double kNoteSize = 11.0;
constexpr double kNoteBaseline = kPictureHeight - 12.0;

// Marks: large and numbered while few; smaller as they crowd, and drawn
// under the circle once they would hide most of it; once they stand closer
// than their own size, small and light as well.
constexpr double kNumberedMarkRadius = 6.0;
constexpr double kMarkSpacingShare = 0.3;  // of the distance between neighbouring marks
constexpr double kSmallestRimmedRadius = 2.0;
constexpr std::int32_t kMaxRimmedMarks = 180;
constexpr double kMarkRimWidth = 1.0;
constexpr double kDenseMarkRadius = 1.6;
constexpr std::string_view kDenseMarkOpacity = "0.45";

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
  void Circle(double x, double y, double r) {
    Raw("<circle");
    Attribute("cx", x);
    Attribute("cy", y);
    Attribute("r", r);
    Raw("/>\n");
  }
  // Text whose baseline runs upwards turns a quarter about its anchor.
  void Text(double x, double y, std::string_view anchor, double size, std::string_view text, bool upwards = false) {
    Raw("<text");
    Attribute("x", x);
    Attribute("y", y);
    Attribute("text-anchor", anchor);
    Attribute("font-size", size);
    if (upwards) {
      Raw(" transform=\"rotate(-90 ");
      Number(x);
      Raw(" ");
      Number(y);
      Raw(")\"");
    }
    Raw(">");
    Raw(XmlText(text));
    Raw("</text>\n");
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

struct Box {
  double left, top, right, bottom;

  Box Grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
  bool Meets(const Box& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
  }
  bool Within(const Box& other) const {
    return left >= other.left && right <= other.right && top >= other.top && bottom <= other.bottom;
  }
  // The nearest and the farthest point from (x, y).
  double NearestDistance(double x, double y) const {
    return std::hypot(std::max({left - x, 0.0, x - right}), std::max({top - y, 0.0, y - bottom}));
  }
  double FarthestDistance(double x, double y) const {
    return std::hypot(std::max(x - left, right - x), std::max(y - top, bottom - y));
  }
};

constexpr Box kTextArea = {kTextMargin, kTextMargin, kPictureWidth - kTextMargin, kPictureHeight - kTextMargin};

/// How wide a text's ink may be.
double InkWidth(const TextExtent& e) { return e.width + 2.0 * e.overhang; }

/// The box of a horizontal text with its anchor at (x, baseline).
Box TextBox(std::string_view text, double size, double x, double baseline, std::string_view anchor) {
  const TextExtent e = MeasureText(text, size);
  const double left = anchor == "middle" ? x - e.width / 2.0 : (anchor == "end" ? x - e.width : x);
  return {left - e.overhang, baseline - e.ascent, left + e.width + e.overhang, baseline + e.descent};
}

/// What is drawn, for the labels placed later to keep clear of: boxes
/// (texts, axes, ticks), the marks and the circle.
class Obstacles {
 public:
  void Add(const Box& box) { boxes_.push_back(box); }
  void AddMark(double x, double y, double r) { marks_.push_back({x, y, r}); }
  void SetCircle(double x, double y, double r) {
    circle_ = true;
    circle_x_ = x;
    circle_y_ = y;
    circle_r_ = r;
  }

  /// In the text area, and kLabelGap away from everything else.
  bool Clear(const Box& box) const {
    if (!box.Within(kTextArea)) return false;
    const Box grown = box.Grown(kLabelGap);
    for (const Box& other : boxes_) {
      if (grown.Meets(other)) return false;
    }
    for (const Mark& mark : marks_) {
      if (box.NearestDistance(mark.x, mark.y) <= mark.r + kLabelGap) return false;
    }
    if (circle_) {
      const double reach = kCircleWidth / 2.0 + kLabelGap;
      const bool outside = box.NearestDistance(circle_x_, circle_y_) > circle_r_ + reach;
      const bool inside = box.FarthestDistance(circle_x_, circle_y_) < circle_r_ - reach;
      if (!outside && !inside) return false;
    }
    return true;
  }

 private:
  struct Mark {
    double x, y, r;
  };
  std::vector<Box> boxes_;
  std::vector<Mark> marks_;
  bool circle_ = false;
  double circle_x_ = 0.0, circle_y_ = 0.0, circle_r_ = 0.0;
};

struct TitleLayout {
  std::vector<std::string> lines;
  double size;
};

/// From the top of the first line's ink to the bottom of the last one's,
/// every line taken as tall and as deep as the whole title.
double TitleHeight(const TextExtent& title, std::size_t lines, double size) {
  return static_cast<double>(lines - 1) * kLineSpacing * size + title.ascent + title.descent;
}

/// The title on one line at the largest size down to kTitleOneLineSmallest,
/// else in lines at the largest size whose lines fit the band; at the
/// smallest size, the lines that fit, the last one cut short with "..."
/// (beyond any title the program makes: the angles of a polar number are
/// at most 255 characters each; the whole title is in <title> still).
TitleLayout LayOutTitle(std::string_view title) {
  constexpr double kBand = kTitleBottom - kTitleTop;
  // One line while it stays readable, then as many lines as it takes.
  for (double size = kTitleLargest; size >= kTitleOneLineSmallest; size -= kTitleSizeStep) {
    std::vector<std::string> lines = WrapText(title, size, kTitleWidth);
    if (lines.size() <= 1) return {std::move(lines), size};
  }
  for (double size = kTitleLargest; size >= kTitleSmallest; size -= kTitleSizeStep) {
    std::vector<std::string> lines = WrapText(title, size, kTitleWidth);
    if (TitleHeight(MeasureText(title, size), lines.size(), size) <= kBand) return {std::move(lines), size};
  }
  const TextExtent extent = MeasureText(std::string(title) + kEllipsis, kTitleSmallest);
  std::vector<std::string> lines = WrapText(title, kTitleSmallest, kTitleWidth);
  std::size_t keep = lines.size();
  while (keep > 1 && TitleHeight(extent, keep, kTitleSmallest) > kBand) --keep;
  lines.resize(keep);
  std::string& last = lines.back();
  while (!last.empty() && InkWidth(MeasureText(last + kEllipsis, kTitleSmallest)) > kTitleWidth) last.pop_back();
  last += kEllipsis;
  return {std::move(lines), kTitleSmallest};
}

/// The scale's number: the roots' modulus as the polar listing shows it;
/// one that rounds to 0 at these digits with its own significant digits,
/// since the circle's radius is not 0.
std::string ScaleText(double modulus, std::int32_t digits) {
  const std::string polar = ComplexText({FormNames[2], modulus, 0.0}, digits);
  const std::string shown = polar.substr(1, polar.find('[') - 1);  // after the sign column
  return shown == "0" ? FormatGeneral(modulus) : shown;
}

/// The largest size, down to kScaleSmallest, at which the text is no longer
/// than room.
double SizeToFit(std::string_view text, double size, double room) {
  const double width = InkWidth(MeasureText(text, size));
  return width <= room ? size : std::max(kScaleSmallest, size * room / width);
}

/// A root's number beside its mark: outwards from the circle where that is
/// clear, otherwise turned along the circle step by step, then a little
/// farther out, until nothing is in its way (off an axis, clear of the
/// other numbers, the marks and the circle).
Box PlaceNumber(const Obstacles& obstacles, std::string_view text, double x, double y, double direction,
                double mark_radius, double& baseline_x, double& baseline_y) {
  constexpr int kTurnSteps = 6;
  constexpr double kTurnStep = kPi / 12.0;
  constexpr int kFartherSteps = 4;
  constexpr double kFartherStep = 4.0;
  constexpr double kNumberSlack = 0.5;  // beyond the gap, against rounding to two decimals
  const TextExtent e = MeasureText(text, kNumberSize);
  const double half_width = InkWidth(e) / 2.0;
  const double half_height = (e.ascent + e.descent) / 2.0;
  Box first{};
  bool have_first = false;
  for (int farther = 0; farther < kFartherSteps; ++farther) {
    for (int turn = 0; turn <= 2 * kTurnSteps; ++turn) {
      // 0, +1, -1, +2, -2, ... steps.
      const int signed_turn = (turn + 1) / 2 * (turn % 2 == 1 ? 1 : -1);
      const double angle = direction + signed_turn * kTurnStep;
      const double ux = std::cos(angle);
      const double uy = -std::sin(angle);
      // Far enough that the box's nearest side keeps the gap to the mark.
      const double distance = mark_radius + kLabelGap + kNumberSlack + half_width * std::abs(ux) +
                              half_height * std::abs(uy) + farther * kFartherStep;
      const double centre_x = x + distance * ux;
      const double centre_y = y + distance * uy;
      const Box box{centre_x - half_width, centre_y - half_height, centre_x + half_width, centre_y + half_height};
      if (!have_first) {
        first = box;
        have_first = true;
      }
      if (obstacles.Clear(box)) {
        baseline_x = centre_x;
        baseline_y = box.top + e.ascent;
        return box;
      }
    }
  }
  baseline_x = (first.left + first.right) / 2.0;
  baseline_y = first.top + e.ascent;
  return first;
}

}  // namespace

std::string RootsPicture(const CommandLine& command) {
  const std::string title = CalculationHeader(command.RootIndex, command.Z, command.Digits);
  TComplex z = command.Z;
  ToComputationForm(z);
  const TComplexRoots roots = ComputeRoots(z, command.RootIndex, FormNames[1]);
  const std::int32_t n = roots.size();
  // Every root lies on one circle; its radius sets the scale.
  const double rho = n > 0 ? std::hypot(roots[0].A, roots[0].B) : 0.0;
  const bool drawable = std::isfinite(rho);
  const double scale = drawable && rho > 0.0 ? kRootsCircleRadius / rho : 0.0;
  const double cx = kPlaneCentreX;
  const double cy = kPlaneCentreY;
  Obstacles obstacles;

  Svg svg;
  svg.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\"");
  svg.Attribute("width", kPictureWidth);
  svg.Attribute("height", kPictureHeight);
  svg.Raw(" viewBox=\"0 0 ");
  svg.Number(kPictureWidth);
  svg.Raw(" ");
  svg.Number(kPictureHeight);
  svg.Raw("\"");
  svg.Attribute("font-family", kPictureFontFamily);
  svg.Raw(">\n<title>");
  svg.Raw(XmlText(title));
  svg.Raw("</title>\n");
  svg.Raw("<rect x=\"0.5\" y=\"0.5\"");
  svg.Attribute("width", kPictureWidth - 1.0);
  svg.Attribute("height", kPictureHeight - 1.0);
  svg.Raw(" rx=\"8\"");
  svg.Attribute("fill", kPanel);
  svg.Attribute("stroke", kFrame);
  svg.Raw("/>\n<g");
  svg.Attribute("fill", kText);
  svg.Raw(">\n");

  const TitleLayout title_layout = LayOutTitle(title);
  if (!title_layout.lines.empty()) {
    const double size = title_layout.size;
    std::string drawn_title;
    for (const std::string& line : title_layout.lines) drawn_title += line;
    const TextExtent extent = MeasureText(drawn_title, size);
    const double height = TitleHeight(extent, title_layout.lines.size(), size);
    const double top = std::max(kTitleTop, kTitleMiddle - height / 2.0);
    double baseline = top + extent.ascent;
    for (const std::string& line : title_layout.lines) {
      svg.Text(cx, baseline, "middle", size, line);
      obstacles.Add(TextBox(line, size, cx, baseline, "middle"));
      baseline += kLineSpacing * size;
    }
  }

  // The axes and their names.
  svg.Line(cx - kAxisReach, cy, cx + kAxisReach, cy, kAxis, kAxisWidth);
  svg.Line(cx, cy + kAxisReach, cx, cy - kAxisReach, kAxis, kAxisWidth);
  const double axis_half = kAxisWidth / 2.0;
  obstacles.Add({cx - kAxisReach, cy - axis_half, cx + kAxisReach, cy + axis_half});
  obstacles.Add({cx - axis_half, cy - kAxisReach, cx + axis_half, cy + kAxisReach});
  const double re_baseline = cy - kAxisNameOffset;
  svg.Text(cx + kAxisReach, re_baseline, "end", kAxisNameSize, "Re");
  obstacles.Add(TextBox("Re", kAxisNameSize, cx + kAxisReach, re_baseline, "end"));
  const double im_baseline = cy - kAxisReach + MeasureText("Im", kAxisNameSize).ascent;
  svg.Text(cx + kAxisNameOffset, im_baseline, "start", kAxisNameSize, "Im");
  obstacles.Add(TextBox("Im", kAxisNameSize, cx + kAxisNameOffset, im_baseline, "start"));
  svg.Raw("</g>\n");

  if (!drawable) {
    svg.Text(cx, kNoteBaseline, "middle", kNoteSize, "The roots lie beyond every finite scale.");
    svg.Raw("</svg>\n");
    return svg.Take();
  }

  // At most kMaxPictureMarks marks, spread evenly over the roots.
  const std::int32_t marks = n < kMaxPictureMarks ? n : kMaxPictureMarks;
  const bool numbered = n <= kMaxNumberedMarks && scale > 0.0;
  const bool dense = marks > kMaxRimmedMarks;
  const double spacing = 2.0 * kPi * kRootsCircleRadius / std::max(marks, std::int32_t{1});
  const double mark_radius =
      n <= kMaxNumberedMarks
          ? kNumberedMarkRadius
          : (dense ? kDenseMarkRadius
                   : std::clamp(kMarkSpacingShare * spacing, kSmallestRimmedRadius, kNumberedMarkRadius));

  std::string circle;
  if (scale > 0.0) {
    Svg c;
    c.Raw("<circle");
    c.Attribute("cx", cx);
    c.Attribute("cy", cy);
    c.Attribute("r", kRootsCircleRadius);
    c.Raw(" fill=\"none\"");
    c.Attribute("stroke", kCircle);
    c.Attribute("stroke-width", kCircleWidth);
    c.Raw(" stroke-dasharray=\"6 4\"/>\n");
    circle = c.Take();
    // A tick where the circle meets each positive axis, under the marks.
    svg.Line(cx + kRootsCircleRadius, cy - kTickHalf, cx + kRootsCircleRadius, cy + kTickHalf, kAxis, kTickWidth);
    svg.Line(cx - kTickHalf, cy - kRootsCircleRadius, cx + kTickHalf, cy - kRootsCircleRadius, kAxis, kTickWidth);
    obstacles.SetCircle(cx, cy, kRootsCircleRadius);
    obstacles.Add({cx + kRootsCircleRadius - kTickWidth / 2.0, cy - kTickHalf, cx + kRootsCircleRadius + kTickWidth / 2.0,
                   cy + kTickHalf});
    obstacles.Add({cx - kTickHalf, cy - kRootsCircleRadius - kTickWidth / 2.0, cx + kTickHalf,
                   cy - kRootsCircleRadius + kTickWidth / 2.0});
  }
  // Marks that would hide more than half of the circle go under it.
  const double marked_length = marks * (2.0 * mark_radius + kMarkRimWidth);
  const bool circle_on_top = marked_length > kPi * kRootsCircleRadius;
  if (!circle_on_top) svg.Raw(circle);

  std::vector<std::int32_t> drawn;  // the roots with a mark
  svg.Raw("<g");
  svg.Attribute("fill", kMark);
  // A light rim keeps close marks apart; dense marks go without it.
  svg.Raw(dense ? std::string(" fill-opacity=\"") + std::string(kDenseMarkOpacity) + "\">\n"
                : std::string(" stroke=\"#ffffff\" stroke-width=\"") + Coordinate(kMarkRimWidth) + "\">\n");
  for (std::int32_t i = 0; i < marks; ++i) {
    const std::int32_t k = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * n / marks);
    const TComplex root = roots[k];
    const double x = cx + root.A * scale;
    const double y = cy - root.B * scale;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    svg.Circle(x, y, mark_radius);
    if (numbered) {
      obstacles.AddMark(x, y, mark_radius);
      drawn.push_back(k);
    }
  }
  svg.Raw("</g>\n");
  if (circle_on_top) svg.Raw(circle);

  svg.Raw("<g");
  svg.Attribute("fill", kAxis);
  svg.Raw(">\n");
  if (scale > 0.0) {
    // The modulus at each tick.
    const std::string modulus = ScaleText(rho, command.Digits);
    const double room = kRootsCircleRadius - kScaleInset - kScaleAxisDistance - kLabelGap;
    const double size = SizeToFit(modulus, kScaleSize, room);
    const TextExtent e = MeasureText(modulus, size);
    const double re_x = cx + kRootsCircleRadius - kScaleInset;
    const double re_y = cy + kScaleAxisDistance + e.ascent;
    svg.Text(re_x, re_y, "end", size, modulus);
    obstacles.Add(TextBox(modulus, size, re_x, re_y, "end"));
    // Left of the Im axis below the tick; read upwards where it is too long
    // to stand level inside the circle.
    const double im_right = cx - kScaleAxisDistance;
    const double im_top = cy - kRootsCircleRadius + kScaleInset;
    const Box level{im_right - InkWidth(e), im_top, im_right, im_top + e.ascent + e.descent};
    const double inner = kRootsCircleRadius - kCircleWidth / 2.0 - kNumberedMarkRadius - kLabelGap;
    if (level.FarthestDistance(cx, cy) < inner) {
      svg.Text(im_right - e.overhang, im_top + e.ascent, "end", size, modulus);
      obstacles.Add(level);
    } else {
      const double im_x = im_right - e.descent;
      svg.Text(im_x, im_top + e.overhang, "end", size, modulus, true);
      obstacles.Add({im_x - e.ascent, im_top, im_right, im_top + InkWidth(e)});
    }
  }
  svg.Raw("</g>\n<g");
  svg.Attribute("fill", kNumber);
  svg.Raw(">\n");
  for (const std::int32_t k : drawn) {
    const TComplex root = roots[k];
    const double x = cx + root.A * scale;
    const double y = cy - root.B * scale;
    const std::string number = FormatInteger(std::int64_t{k} + 1);
    double bx = 0.0;
    double by = 0.0;
    const Box box = PlaceNumber(obstacles, number, x, y, std::atan2(root.B, root.A), mark_radius, bx, by);
    svg.Text(bx, by, "middle", kNumberSize, number);
    obstacles.Add(box);
  }
  std::string note;
  if (n > marks) {
    note = FormatInteger(marks) + " of the " + FormatInteger(n) + " roots are drawn, evenly spread.";
  } else if (n > kMaxNumberedMarks) {
    note = FormatInteger(n) + " roots; too many to number.";
  }
  svg.Raw("</g>\n");
  if (!note.empty()) {
    svg.Raw("<g");
    svg.Attribute("fill", kText);
    svg.Raw(">\n");
    svg.Text(cx, kNoteBaseline, "middle", kNoteSize, note);
    svg.Raw("</g>\n");
  }
  svg.Raw("</svg>\n");
  return svg.Take();
}

}  // namespace nthroots
