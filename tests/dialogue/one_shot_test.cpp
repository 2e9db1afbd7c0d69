// The one-shot listing over a scripted terminal: the CSV values are the
// roots themselves, to the last bit, and the header text is the listing's.

#include "dialogue/one_shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "complex/roots.h"
#include "console/console.h"
#include "dialogue/calculation.h"
#include "dialogue/command_line.h"
#include "support/fake_terminal.h"
#include "text/locale_separators.h"
#include "text/number_parse.h"
#include "text/shortest_text.h"

namespace nthroots {
namespace {

using testing::FakeTerminal;

// Keeps empty pieces, so n separators give n + 1 parts: "a\nb\n" gives "a", "b" and "". Empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(at, begin)) != std::string::npos; begin = end + 1) {
    parts.push_back(text.substr(begin, end - begin));
  }
  parts.push_back(text.substr(begin));
  return parts;
}

// Compares doubles by representation: == would take -0.0 for 0.0 and would find a NaN unequal to
// itself.
std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

/// CSV of a command line through a plain-text console.
std::string CsvOf(const std::vector<std::string>& args) {
  const CommandLine command = ParseCommandLine(args);
  EXPECT_EQ(command.Action, CommandAction::kListing) << command.Error;
  FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
  {
    // The inner block ends the console's life before the output is read, so whatever its
    // destructor still writes is included.
    Console console(terminal);
    WriteListing(console, command);
  }
  return terminal.output;
}

TEST(OneShot, CsvValuesReadBackToTheRootsBitForBit) {
  // The separators are shared state that outlives a test, so each test sets the pair it needs and
  // does not rely on the one left behind.
  SetLocaleSeparators({'.', ','});
  // Operands are the root index and two components, read as real and imaginary part unless -e
  // names another form. The cases include a zero number, negative zeros, a modulus typed with a
  // minus sign, the same angle as "1e0" and "1", and a real part of 1E200.
  const std::vector<std::vector<std::string>> commands = {
      {"--csv", "3", "8", "0"},
      {"--csv", "7", "-1.5", "2.25"},
      {"--csv", "-e", "polar", "100", "-2", "1e0"},
      {"--csv", "-e", "polar", "100", "-2", "1"},
      {"--csv", "-e", "exponential", "13", "0.000000123", "123456.5"},
      {"--csv", "5", "0", "0"},
      {"--csv", "4", "-0", "-0"},
      {"--csv", "2", "1" + std::string(200, '0'), "1"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CommandLine command = ParseCommandLine(args);
    if (command.Action != CommandAction::kListing) continue;
    TComplex z = command.Z;
    // Converts in place, hence the copy of command.Z. The expected roots come from the same
    // functions on the same z, so a mismatch points to the CSV text or its reading.
    ToComputationForm(z);
    const TComplexRoots xy = ComputeRoots(z, command.RootIndex, FormNames[1]);
    const TComplexRoots polar = ComputeRoots(z, command.RootIndex, FormNames[3]);
    const std::vector<std::string> lines = Split(CsvOf(args), '\n');
    // The two extra parts are the header and the empty piece after the last line feed: index 3
    // gives 5 parts. It must hold before the rows are indexed below.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(command.RootIndex) + 2);
    EXPECT_EQ(lines[0], kCsvHeader);
    EXPECT_EQ(lines.back(), "");
    for (std::int32_t k = 0; k < command.RootIndex; ++k) {
      // Row k stands at k + 1 because the header takes place 0.
      const std::vector<std::string> fields = Split(lines[static_cast<std::size_t>(k) + 1], ',');
      ASSERT_EQ(fields.size(), 5u);
      EXPECT_EQ(fields[0], std::to_string(k + 1));
      // In the order of the CSV columns after the root number: the two Cartesian parts, then the
      // two polar ones.
      const double expected[4] = {xy[k].A, xy[k].B, polar[k].A, polar[k].B};
      for (int i = 0; i < 4; ++i) {
        const auto value = ParseReal(fields[static_cast<std::size_t>(i) + 1]);
        ASSERT_TRUE(value.ok()) << fields[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(Bits(value.value()), Bits(expected[i])) << "root " << k + 1 << " field " << i + 1;
      }
    }
  }
}

TEST(OneShot, CsvIsTheSameUnderACommaLocale) {
  SetLocaleSeparators({'.', ','});
  const std::string dot = CsvOf({"--csv", "6", "-3.5", "1"});
  SetLocaleSeparators({',', '.'});
  // Only the typed operand follows the locale. The output must keep "." as its decimal mark, since
  // "," already separates the fields.
  EXPECT_EQ(CsvOf({"--csv", "6", "-3,5", "1"}), dot);
  SetLocaleSeparators({'.', ','});
}

TEST(OneShot, TheCalculationHeaderIsTheListingsFirstLine) {
  for (const char sep : {'.', ','}) {
    SetLocaleSeparators({sep, sep == '.' ? ',' : '.'});
    for (const char* form : {"Cartesian", "polar", "exponential"}) {
      for (int digits : {0, 3, 7}) {
        const TComplex z{form, -12.3456789, 0.5};
        FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
        {
          Console console(terminal);
          // The listing gets its own copy, so the header expected below is built from z as
          // entered, whatever the call does to its argument.
          TComplex listed = z;
          ListCalculation(console, 12, listed, "polar", digits);
        }
        EXPECT_EQ(terminal.output.substr(0, terminal.output.find('\n')), CalculationHeader(12, z, digits));
      }
    }
  }
  SetLocaleSeparators({'.', ','});
}


TEST(OneShot, EveryNumberOfRandomCsvRowsReadsBackAsAnOperand) {
  // 1,000 rows of random calculations, of every size of number; each field
  // given back as a component operand is the root's own double again, with
  // "." and with the comma locale's ",".
  std::mt19937_64 rng(20270104);
  std::uniform_int_distribution<int> index(2, 40);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> power(-300, 300);
  const auto random_component = [&]() -> double {
    // One component in five is exactly zero, one lies within 10 of zero, and the other three
    // spread over magnitudes up to about 1E300.
    switch (rng() % 5) {
      case 0: return 0.0;
      case 1: return unit(rng) * 10.0;
      default: return unit(rng) * std::pow(10.0, power(rng));
    }
  };
  const char* entries[] = {"cartesian", "polar", "exponential"};
  std::size_t rows = 0;
  // Counts roots, not calculations, and is tested only between calculations: starting one of index
  // 40 at 999 rows ends at 1039.
  while (rows < 1000) {
    // The row loop below leaves the comma pair set, so the point must be restored before the next
    // command line is parsed.
    SetLocaleSeparators({'.', ','});
    const std::vector<std::string> args = {"--csv", "-e", entries[rng() % 3], std::to_string(index(rng)),
                                           FormatShortestCompact(random_component()),
                                           FormatShortestCompact(random_component())};
    SCOPED_TRACE(::testing::PrintToString(args));
    const CommandLine command = ParseCommandLine(args);
    ASSERT_EQ(command.Action, CommandAction::kListing) << command.Error;
    TComplex z = command.Z;
    ToComputationForm(z);
    const TComplexRoots xy = ComputeRoots(z, command.RootIndex, FormNames[1]);
    const TComplexRoots polar = ComputeRoots(z, command.RootIndex, FormNames[3]);
    const std::vector<std::string> lines = Split(CsvOf(args), '\n');
    for (std::int32_t k = 0; k < command.RootIndex; ++k, ++rows) {
      const std::vector<std::string> fields = Split(lines[static_cast<std::size_t>(k) + 1], ',');
      ASSERT_EQ(fields.size(), 5u);
      for (const Separators separators : {Separators{'.', ','}, Separators{',', '.'}}) {
        SetLocaleSeparators(separators);
        // Copied afresh from the fields for each pair, as the replacement below changes the
        // operands. In the "." pass it changes nothing.
        std::vector<std::string> operands(fields.begin() + 1, fields.end());
        for (std::string& operand : operands) std::replace(operand.begin(), operand.end(), '.', separators.decimal);
        SCOPED_TRACE(::testing::PrintToString(operands));
        // The index 2 only completes the command line. No roots are computed here, just the parsed
        // operands are looked at.
        const CommandLine rectangular = ParseCommandLine({"2", operands[0], operands[1]});
        const CommandLine modulus_angle = ParseCommandLine({"-e", "polar", "2", operands[2], operands[3]});
        ASSERT_EQ(rectangular.Action, CommandAction::kListing) << rectangular.Error;
        ASSERT_EQ(modulus_angle.Action, CommandAction::kListing) << modulus_angle.Error;
        // Z is compared as parsed, without ToComputationForm, whose arithmetic could round the
        // last bits.
        EXPECT_EQ(Bits(rectangular.Z.A), Bits(xy[k].A));
        EXPECT_EQ(Bits(rectangular.Z.B), Bits(xy[k].B));
        EXPECT_EQ(Bits(modulus_angle.Z.A), Bits(polar[k].A));
        EXPECT_EQ(Bits(modulus_angle.Z.B), Bits(polar[k].B));
      }
    }
  }
  SetLocaleSeparators({'.', ','});
}

}  // namespace
}  // namespace nthroots
