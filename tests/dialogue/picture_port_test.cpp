// The picture of each listing's roots, handed down to a console that shows
// pictures beside it (the web page's): the --svg picture of the same
// calculation, after the listing's lines; a console without pictures sees
// the same bytes and no picture.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/roots_picture.h"
#include "support/fake_terminal.h"
#include "support/scoped_separators.h"

namespace nthroots {
namespace {

class PictureTerminal : public testing::FakeTerminal {
 public:
  explicit PictureTerminal(bool shows) : shows_(shows) {}

  bool ShowsPictures() const override { return shows_; }
  void ShowPicture(std::string_view svg, std::string_view description) override {
    pictures.push_back({std::string(svg), std::string(description), output});
  }

  struct Shown {
    std::string svg;
    std::string description;
    std::string output_before;  // what was on the terminal when it came
  };
  std::vector<Shown> pictures;

 private:
  bool shows_;
};

// Two calculations: the 7th roots of 1 + i, then (C: the forms again) the
// 5th roots of 2 at the angle 0.5, typed in polar form and shown Cartesian.
constexpr std::string_view kKeys = "1\r0\r3\r7\r1\r1\rc2\r1\r5\r2\r0.5\r";

void RunSession(PictureTerminal& terminal) {
  terminal.Type(std::string(kKeys));
  Console console(terminal);
  DialogueState state;
  EXPECT_THROW(RunDialogue(console, state), InputEnded);
}

TEST(PicturePort, EachListingHandsOverItsSvgPictureAfterItsLines) {
  const testing::ScopedSeparators point;
  PictureTerminal terminal(true);
  RunSession(terminal);
  ASSERT_EQ(terminal.pictures.size(), 2u);

  const auto& first = terminal.pictures[0];
  EXPECT_EQ(first.svg, RootsPicture(ParseCommandLine({"7", "1", "1"})));
  EXPECT_EQ(first.description,
            "Calculation of 7th roots of Z =  1 + i: the roots on their circle in the complex plane, each marked.");
  EXPECT_NE(first.output_before.find("Root 7: "), std::string::npos);

  const auto& second = terminal.pictures[1];
  EXPECT_EQ(second.svg, RootsPicture(ParseCommandLine({"-e", "polar", "-r", "cartesian", "5", "2", "0.5"})));
  // The text alternative begins with the header line the listing showed.
  const std::size_t header = second.output_before.rfind("Calculation of 5th roots");
  ASSERT_NE(header, std::string::npos);
  const std::string line = second.output_before.substr(header, second.output_before.find('\r', header) - header);
  EXPECT_EQ(second.description.substr(0, line.size() + 2), line + ": ");
  EXPECT_NE(second.output_before.find("Root 5: ", header), std::string::npos);
}

TEST(PicturePort, AConsoleWithoutPicturesSeesTheSameBytes) {
  const testing::ScopedSeparators point;
  PictureTerminal with(true);
  PictureTerminal without(false);
  RunSession(with);
  RunSession(without);
  EXPECT_TRUE(without.pictures.empty());
  EXPECT_EQ(without.output, with.output);
}

}  // namespace
}  // namespace nthroots
