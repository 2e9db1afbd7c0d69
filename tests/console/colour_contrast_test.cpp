#include "console/screen/colour_contrast.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen/screen_writer.h"
#include "support/fake_terminal.h"

namespace nthroots {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kYellow{255, 255, 0};  // xterm's palette entry 11, PC colour 14
constexpr int kBrightYellow = 11;

// Expected values below come from the WCAG 2 formulas worked out in exact
// decimal arithmetic (50 digits), not from this code.
TEST(ColourContrast, LuminanceAndContrastOfKnownColours) {
  EXPECT_DOUBLE_EQ(RelativeLuminance(kWhite), 1.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance(kBlack), 0.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(kWhite, kBlack), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(kBlack, kWhite), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(kYellow, kYellow), 1.0);
  struct Case {
    Rgb colour, background;
    double contrast;
  };
  const Case cases[] = {
      {kYellow, kWhite, 1.0738392309265699},          // the title on Debian's xterm: barely visible
      {kYellow, kBlack, 19.556},                      // the title on a dark theme
      {{0xCD, 0x00, 0x00}, kWhite, 5.840102714692504},  // red
      {{0x7F, 0x7F, 0x7F}, kWhite, 4.004106956614853},
      {{154, 154, 0}, kWhite, 3.0016099828515302},
      {{155, 155, 0}, kWhite, 2.9651592150644944},
      {{135, 135, 0}, kWhite, 3.8211216443399887},    // 256-colour entry 100
      {{122, 122, 0}, kWhite, 4.554002208807556},
      {{123, 123, 0}, kWhite, 4.4916189978742045},
      {kYellow, {0xC0, 0xC0, 0xC0}, 1.6942893305805296},  // tmux's "white" pane background
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.colour, c.background), c.contrast, 1e-12)
        << int{c.colour.r} << "," << int{c.colour.g} << "," << int{c.colour.b};
  }
}

TEST(ColourContrast, LightBackgroundIsLuminanceAboveOneHalf) {
  struct Case {
    Rgb background;
    bool light;
  };
  const Case cases[] = {
      {kWhite, true},
      {{0xFD, 0xF6, 0xE3}, true},   // a cream "light" theme
      {{0xC0, 0xC0, 0xC0}, true},   // luminance 0.527
      {{0xBB, 0xBB, 0xBB}, false},  // luminance 0.497
      {{0x80, 0x80, 0x80}, false},
      {{0x1E, 0x1E, 0x2E}, false},
      {kBlack, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLightBackground(c.background), c.light) << int{c.background.r};
}

TEST(ColourContrast, DarkerShadeIsTheLightestOfTheSameHueThatReads) {
  // Yellow on white: 122 reaches 4.5:1, 123 does not; 154 reaches 3:1.
  EXPECT_EQ(DarkerShade(kYellow, kWhite), (Rgb{122, 122, 0}));
  EXPECT_EQ(DarkerShade(kYellow, kWhite, 3.0), (Rgb{154, 154, 0}));
  // A colour that reads already is kept.
  EXPECT_EQ(DarkerShade({0xCD, 0, 0}, kWhite), (Rgb{0xCD, 0, 0}));
  EXPECT_EQ(DarkerShade(kYellow, kBlack), kYellow);
  // Every palette colour on a few light backgrounds: the shade reads, keeps
  // the colour's channel proportions (its hue), and is the lightest that does.
  for (const Rgb background : {kWhite, Rgb{0xFD, 0xF6, 0xE3}, Rgb{0xC0, 0xC0, 0xC0}, Rgb{0xE0, 0xFF, 0xE0}}) {
    for (int i = 0; i < 16; ++i) {
      const Rgb colour = XtermPaletteColour(i);
      const Rgb shade = DarkerShade(colour, background);
      SCOPED_TRACE("palette " + std::to_string(i) + " on " + std::to_string(background.r));
      EXPECT_GE(ContrastRatio(shade, background), kReadableContrast);
      const int max = std::max({colour.r, colour.g, colour.b});
      const int shade_max = std::max({shade.r, shade.g, shade.b});
      for (auto [c, s] : {std::pair{colour.r, shade.r}, {colour.g, shade.g}, {colour.b, shade.b}}) {
        EXPECT_LE(std::abs(s * max - c * shade_max), max) << "channel " << int{c} << " -> " << int{s};
      }
      if (shade != colour && shade_max + 1 < max) {
        const auto lighter = [&](std::uint8_t c) {
          return static_cast<std::uint8_t>((2 * c * (shade_max + 1) + max) / (2 * max));
        };
        EXPECT_LT(ContrastRatio({lighter(colour.r), lighter(colour.g), lighter(colour.b)}, background),
                  kReadableContrast);
      }
    }
  }
}

TEST(ColourContrast, XtermPaletteEntries) {
  EXPECT_EQ(XtermPaletteColour(11), kYellow);
  EXPECT_EQ(XtermPaletteColour(16), kBlack);
  EXPECT_EQ(XtermPaletteColour(100), (Rgb{135, 135, 0}));
  EXPECT_EQ(XtermPaletteColour(136), (Rgb{175, 135, 0}));
  EXPECT_EQ(XtermPaletteColour(231), kWhite);
  EXPECT_EQ(XtermPaletteColour(232), (Rgb{8, 8, 8}));
  EXPECT_EQ(XtermPaletteColour(255), (Rgb{238, 238, 238}));
}

TEST(ColourContrast, ReadableForegroundByBackgroundAndDepth) {
  using Kind = Foreground::Kind;
  struct Case {
    const char* name;
    int colour;
    TerminalTheme theme;
    Foreground expected;
  };
  const TerminalTheme white_true{kWhite, ColourDepth::kTrueColour};
  const TerminalTheme white_256{kWhite, ColourDepth::kIndexed};
  const TerminalTheme white_16{kWhite, ColourDepth::kBasic};
  const Case cases[] = {
      {"yellow on white, truecolor", kBrightYellow, white_true, {Kind::kRgb, 0, {122, 122, 0}}},
      // The nearest entry that reads: 94, #875F00 (5.73:1); #878700 gives 3.82:1.
      {"yellow on white, 256 colours", kBrightYellow, white_256, {Kind::kIndexed, 94, {135, 95, 0}}},
      // Of the basic colours that read on white, red is the nearest in hue.
      {"yellow on white, 16 colours", kBrightYellow, white_16, {Kind::kBasic, 1, {0xCD, 0, 0}}},
      // A grey stays a grey: dark grey (palette 8, 4.0:1) does not read, black does.
      {"white on white, 16 colours", 15, white_16, {Kind::kBasic, 0, {0, 0, 0}}},
      // tmux 3.3a with window-style bg=white answers #C0C0C0: shade #515100
      // (4.568:1; #525200 gives 4.499:1), nearest readable entry 237, #3A3A3A.
      {"yellow on tmux's white, truecolor", kBrightYellow, {Rgb{0xC0, 0xC0, 0xC0}, ColourDepth::kTrueColour},
       {Kind::kRgb, 0, {81, 81, 0}}},
      {"yellow on tmux's white, 256 colours", kBrightYellow, {Rgb{0xC0, 0xC0, 0xC0}, ColourDepth::kIndexed},
       {Kind::kIndexed, 237, {58, 58, 58}}},
      {"red reads on white", 1, white_256, {}},
      {"blue reads on white", 4, white_true, {}},
      {"yellow on black", kBrightYellow, {kBlack, ColourDepth::kTrueColour}, {}},
      {"yellow on a mid grey (not light)", kBrightYellow, {Rgb{0x80, 0x80, 0x80}, ColourDepth::kIndexed}, {}},
      {"yellow, background unknown", kBrightYellow, {std::nullopt, ColourDepth::kTrueColour}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadableForeground(c.colour, c.theme), c.expected) << c.name;

  // Whatever is chosen reads at 4.5:1 or better, for every colour, light
  // background and depth; on a dark background nothing changes.
  for (const Rgb background : {kWhite, Rgb{0xFD, 0xF6, 0xE3}, Rgb{0xC0, 0xC0, 0xC0}, Rgb{0xFF, 0xE0, 0xF0}}) {
    for (ColourDepth depth : {ColourDepth::kBasic, ColourDepth::kIndexed, ColourDepth::kTrueColour}) {
      for (int i = 0; i < 16; ++i) {
        const Foreground f = ReadableForeground(i, {background, depth});
        const Rgb drawn = f.kind == Kind::kAsIs ? XtermPaletteColour(i) : f.rgb;
        EXPECT_GE(ContrastRatio(drawn, background), kReadableContrast) << i << " depth " << static_cast<int>(depth);
        if (f.kind == Kind::kIndexed || f.kind == Kind::kBasic) {
          EXPECT_EQ(f.rgb, XtermPaletteColour(f.index));
        }
      }
    }
  }
  for (const Rgb background : {kBlack, Rgb{0x1E, 0x1E, 0x2E}, Rgb{0x00, 0x2B, 0x36}}) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ReadableForeground(i, {background, ColourDepth::kTrueColour}), Foreground{});
  }
}

// A terminal that reports its background.
class ThemedTerminal : public testing::FakeTerminal {
 public:
  explicit ThemedTerminal(TerminalTheme theme) : theme_(theme) {}
  TerminalTheme Theme() const override { return theme_; }

 private:
  TerminalTheme theme_;
};

// The dialogue's title: colour 14, then 7.
std::string TitleBytes(TerminalIo& io, std::uint8_t start = 0x07) {
  ScreenWriter w(io, start);
  w.SetTextColor(14);
  w.Put("T\r\n");
  w.SetTextColor(7);
  w.Put("h");
  w.Flush();
  return static_cast<testing::FakeTerminal&>(io).output;
}

TEST(ThemedScreenWriter, TitleSgrFollowsTheTheme) {
  struct Case {
    const char* name;
    TerminalTheme theme;
    std::string bytes;
  };
  const Case cases[] = {
      {"no answer", {}, "\x1b[93;49mT\r\n\x1b[39mh"},
      {"black", {kBlack, ColourDepth::kTrueColour}, "\x1b[93;49mT\r\n\x1b[39mh"},
      {"white, truecolor", {kWhite, ColourDepth::kTrueColour}, "\x1b[38;2;122;122;0;49mT\r\n\x1b[39mh"},
      {"white, 256 colours", {kWhite, ColourDepth::kIndexed}, "\x1b[38;5;94;49mT\r\n\x1b[39mh"},
      {"white, 16 colours", {kWhite, ColourDepth::kBasic}, "\x1b[31;49mT\r\n\x1b[39mh"},
  };
  for (const Case& c : cases) {
    ThemedTerminal io(c.theme);
    EXPECT_EQ(TitleBytes(io), c.bytes) << c.name;
  }
  // On a palette background the colours are the palette's, theme or not.
  ThemedTerminal io({kWhite, ColourDepth::kTrueColour});
  EXPECT_EQ(TitleBytes(io, 0x17), "\x1b[93;44mT\r\n\x1b[37mh");
  // Without colours nothing changes either.
  ThemedTerminal plain({kWhite, ColourDepth::kTrueColour});
  plain.colours = false;
  EXPECT_EQ(TitleBytes(plain), "T\r\nh");
}

}  // namespace
}  // namespace nthroots
