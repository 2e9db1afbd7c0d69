// The program as a Unix command: options and operands, the one-shot listing
// against the dialogue's own, CSV, usage errors, and exit statuses that tell
// the truth (lost output, input that ends at a question), each checked on
// stdout, stderr and the status of the real program.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runner.h"

namespace {

using nthroots::testing::ChildProcess;
using nthroots::testing::ChildRun;
using nthroots::testing::ChildStream;
using nthroots::testing::ExitStatus;
using nthroots::testing::FinishProgram;
using nthroots::testing::ProgramCall;
using nthroots::testing::ProgramOptions;
using nthroots::testing::RunProgram;

ChildRun Command(std::vector<std::string> args, std::string locale = "C") {
  return RunProgram({.arguments = std::move(args), .locale = std::move(locale)});
}

// The brackets keep empty arguments and blanks visible in a failure trace: the arguments "", "8"
// and " 4" become [][8][ 4].
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

// Follows the error of every refused command line in the table below. Write errors and an input
// that ends too early are reported without it, so those tests compare against the bare message.
constexpr const char* kTryHelp = "Try 'nthroots --help' for more information.\n";
// The modulus is the cube root of 8, which is 2, and the angles are 0, 120 and 240 degrees. Root 2
// is therefore 2cos(120°) = -1 and 2sin(120°) = 1.732, with three decimals when no digits are
// asked for. The text is compared byte for byte, including "3th" and the double blanks.
const std::string kCubeRootsOf8 =
    "Calculation of 3th roots of Z =  8\n\nRoot 1:  2\nRoot 2: -1 + 1.732i\nRoot 3: -1 - 1.732i\n";

// One command line with everything it must produce. An empty err is itself an expectation: stderr
// must then hold nothing at all.
struct LineCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;  // after "nthroots: ", without the try-help line
  int status;
  const char* locale = "C";
};

TEST(CommandLine, EachCommandLineGivesItsOutputItsErrorAndItsStatus) {
  const LineCase cases[] = {
      {{"3", "8", "0"}, kCubeRootsOf8, "", 0},
      {{"--version"}, "nthroots 1.0\n", "", 0},
      {{"-V"}, "nthroots 1.0\n", "", 0},
      {{"3", "8", "0", "--version"}, "nthroots 1.0\n", "", 0},
      // Options before, between and after the operands, in each spelling.
      {{"-r", "polar", "-d", "5", "3", "-8", "0"},
       "Calculation of 3th roots of Z = -8\n\nRoot 1:  2[cos(1.04720) + sin(1.04720)i]\n"
       "Root 2:  2[cos(3.14159) + sin(3.14159)i]\nRoot 3:  2[cos(5.23599) + sin(5.23599)i]\n",
       "", 0},
      {{"3", "--roots=polar", "-8", "--digits", "5", "0"},
       "Calculation of 3th roots of Z = -8\n\nRoot 1:  2[cos(1.04720) + sin(1.04720)i]\n"
       "Root 2:  2[cos(3.14159) + sin(3.14159)i]\nRoot 3:  2[cos(5.23599) + sin(5.23599)i]\n",
       "", 0},
      {{"-rpolar", "-d5", "3", "-8", "0"},
       "Calculation of 3th roots of Z = -8\n\nRoot 1:  2[cos(1.04720) + sin(1.04720)i]\n"
       "Root 2:  2[cos(3.14159) + sin(3.14159)i]\nRoot 3:  2[cos(5.23599) + sin(5.23599)i]\n",
       "", 0},
      {{"-e", "polar", "-r", "cartesian", "2", "4", "3.141592653589793"},
       "Calculation of 2th roots of Z =  4[cos(3.142) + sin(3.142)i]\n\nRoot 1:  0 + 2i\nRoot 2:  0 - 2i\n", "", 0},
      {{"--entry=exponential", "--roots=exponential", "-d", "0", "2", "9", "0"},
       "Calculation of 2th roots of Z =  9e^0i\n\nRoot 1:  3e^0i\nRoot 2:  3e^3i\n", "", 0},
      {{"--entry", "cartesian", "--roots", "standard", "--digits=7", "2", "0", "2"},
       "Calculation of 2th roots of Z =  2i\n\nRoot 1:  1 + i\nRoot 2: -1 - i\n", "", 0},
      // Unambiguous beginnings of the long options and of the form names; the last one counts.
      {{"--ro=p", "--dig=1", "-e", "Cart", "--roots=standard", "2", "4", "0"},
       "Calculation of 2th roots of Z =  4\n\nRoot 1:  2\nRoot 2: -2\n", "", 0},
      // Negative operands, "--", and a root index with leading zeros.
      {{"02", "-4", "-0"}, "Calculation of 2th roots of Z = -4\n\nRoot 1:  2i\nRoot 2:  -2i\n", "", 0},
      {{"--", "2", "-4", "0"}, "Calculation of 2th roots of Z = -4\n\nRoot 1:  2i\nRoot 2:  -2i\n", "", 0},
      {{"2", "--", "-4", "0"}, "Calculation of 2th roots of Z = -4\n\nRoot 1:  2i\nRoot 2:  -2i\n", "", 0},
      {{"2", "-.25", "0"}, "Calculation of 2th roots of Z = -0.25\n\nRoot 1:  0.5i\nRoot 2:  -0.5i\n", "", 0},
      {{"2", "-", "0"}, "", "invalid real part (a) '-': a sign alone is no number", 2},
      // The locale's separator, in operands and messages.
      {{"2", "-2,25", "0"}, "Calculation of 2th roots of Z = -2,25\n\nRoot 1:  1,5i\nRoot 2:  -1,5i\n", "", 0,
       "de_DE.UTF-8"},
      {{"2", "-,25", "0"}, "Calculation of 2th roots of Z = -0,25\n\nRoot 1:  0,5i\nRoot 2:  -0,5i\n", "", 0,
       "de_DE.UTF-8"},
      {{"2", "-2.25", "0"}, "",
       "invalid real part (a) '-2.25': it is digits with an optional sign in front and at most one decimal "
       "separator ',', and an optional exponent such as 'E-6'",
       2, "de_DE.UTF-8"},
      {{"2", "1,5", "0"}, "",
       "invalid real part (a) '1,5': it is digits with an optional sign in front and at most one decimal "
       "separator '.', and an optional exponent such as 'E-6'",
       2},
      // Unknown options, options with a value missing or one too many.
      {{"--bogus"}, "", "unrecognized option '--bogus'", 2},
      {{"--bogus=1", "3", "8", "0"}, "", "unrecognized option '--bogus'", 2},
      {{"-x", "3", "8", "0"}, "", "invalid option -- 'x'", 2},
      {{"-d3x", "3", "8", "0"}, "", "invalid argument '3x' for '--digits': it is one digit from 0 to 7", 2},
      {{"3", "8", "0", "-d"}, "", "option requires an argument -- 'd'", 2},
      {{"3", "8", "0", "--entry"}, "", "option '--entry' requires an argument", 2},
      {{"--csv=yes", "3", "8", "0"}, "", "option '--csv' doesn't allow an argument", 2},
      {{"--help=all"}, "", "option '--help' doesn't allow an argument", 2},
      {{"-e", "rect", "3", "8", "0"}, "",
       "invalid argument 'rect' for '--entry': it is one of 'cartesian', 'polar' or 'exponential'", 2},
      {{"-e", "standard", "3", "8", "0"}, "",
       "invalid argument 'standard' for '--entry': it is one of 'cartesian', 'polar' or 'exponential'", 2},
      {{"--roots=", "3", "8", "0"}, "",
       "invalid argument '' for '--roots': it is one of 'standard', 'cartesian', 'polar' or 'exponential'", 2},
      {{"-d", "8", "3", "8", "0"}, "", "invalid argument '8' for '--digits': it is one digit from 0 to 7", 2},
      {{"-d", "03", "3", "8", "0"}, "", "invalid argument '03' for '--digits': it is one digit from 0 to 7", 2},
      {{"--svg=", "3", "8", "0"}, "", "invalid argument '' for '--svg': it names the picture's file", 2},
      // Operands missing, one too many, or answers the dialogue would ask again.
      {{"-d", "2"}, "", "missing operands after '--digits': a listing needs N, A and B", 2},
      {{"--csv"}, "", "missing operands after '--csv': a listing needs N, A and B", 2},
      {{"3"}, "", "missing operand after '3': a listing needs N, A and B", 2},
      {{"3", "8"}, "", "missing operand after '8': a listing needs N, A and B", 2},
      {{"3", "8", "0", "1"}, "", "extra operand '1': a listing takes N, A and B only", 2},
      {{"1", "8", "0"}, "", "invalid root index '1': N is a whole number from 2 to 2147483647", 2},
      {{"0", "8", "0"}, "", "invalid root index '0': N is a whole number from 2 to 2147483647", 2},
      {{"-3", "8", "0"}, "", "invalid root index '-3': N is a whole number from 2 to 2147483647", 2},
      {{"2.0", "8", "0"}, "", "invalid root index '2.0': N is a whole number from 2 to 2147483647", 2},
      {{"", "8", "0"}, "", "invalid root index '': N is a whole number from 2 to 2147483647", 2},
      {{"2147483648", "8", "0"}, "", "invalid root index '2147483648': N is a whole number from 2 to 2147483647", 2},
      // Exponent notation, as the listing and the CSV write numbers, with the
      // locale's separator; a number beyond the largest double.
      {{"2", "-1e5", "0"}, "Calculation of 2th roots of Z = -100000\n\nRoot 1:  316.228i\nRoot 2:  -316.228i\n", "", 0},
      {{"3", "2.5E-6", "1E26"},
       "Calculation of 3th roots of Z =  1E26i\n\nRoot 1:  401973384.383 + 232079441.681i\n"
       "Root 2: -401973384.383 + 232079441.681i\nRoot 3:  -464158883.361i\n",
       "", 0},
      {{"-d", "7", "2", "2,5E-6", "0"},
       "Calculation of 2th roots of Z =  2,5E-6\n\nRoot 1:  0,0015811\nRoot 2: -0,0015811\n", "", 0,
       "de_DE.UTF-8"},
      {{"3", "1e400", "0"}, "", "invalid real part (a) '1e400': it is beyond the largest number, 1.79769313486232E308",
       2},
      {{"3", "1e", "0"}, "",
       "invalid real part (a) '1e': it is digits with an optional sign in front and at most one decimal "
       "separator '.', and an optional exponent such as 'E-6'",
       2},
      // The user's control bytes in a message are escaped, never sent raw.
      {{"3", "\x1b]0;X\x07", "0"}, "",
       "invalid real part (a) '\\x1B]0;X\\x07': it is digits with an optional sign in front and at most one "
       "decimal separator '.', and an optional exponent such as 'E-6'",
       2},

      {{"3", "8", "+"}, "", "invalid imaginary part (b) '+': a sign alone is no number", 2},
      {{"3", "8", " 4"}, "",
       "invalid imaginary part (b) ' 4': it is digits with an optional sign in front and at most one decimal "
       "separator '.', and an optional exponent such as 'E-6'",
       2},
      {{"-e", "polar", "3", "x", "0"}, "",
       "invalid modulus (r) 'x': it is digits with an optional sign in front and at most one decimal separator '.', and an optional exponent such as 'E-6'",
       2},
      {{"-e", "exponential", "3", "1", "--", "5", "-6"}, "", "extra operand '-6': a listing takes N, A and B only", 2},
      {{"-e", "exponential", "3", "1", "-"}, "", "invalid angle (T) '-': a sign alone is no number", 2},
      {{"3", "8", std::string(256, '1')}, "", "invalid imaginary part (b) '" + std::string(256, '1') + "': it is too long",
       2},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(Joined(c.args) + " " + c.locale);
    const ChildRun run = Command(c.args, c.locale);
    EXPECT_EQ(run.output, c.out);
    EXPECT_EQ(run.errors, c.err.empty() ? "" : "nthroots: " + c.err + "\n" + kTryHelp);
    EXPECT_EQ(run.status, ExitStatus::Code(c.status));
  }
}

TEST(CommandLine, EveryMessageShowsTheUsersControlBytesEscaped) {
  // A file name quoted in a failure, in a UTF-8 locale and in the C locale:
  // the title sequence and the 8-bit CSI arrive as text, the letters (UTF-8,
  // or bytes above the C1 range) as they are.
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const ChildRun run = Command({"--svg=/nonexistent/\x1b]0;X\x07\x9b" "2J-\xc3\xa9.svg", "2", "1", "0"}, locale);
    EXPECT_EQ(run.status, ExitStatus::Code(1));
    EXPECT_NE(run.errors.find("'/nonexistent/\\x1B]0;X\\x07\\x9B2J-\xc3\xa9.svg'"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find_first_of("\x1b\x07\x9b"), std::string::npos);
  }
}

TEST(CommandLine, TheDialogueAsksAgainForAComponentWithAnExponent) {
  // Only the command line reads the exponent: the dialogue's answers are
  // as they always were.
  const ChildRun run = RunProgram({.input = "1\n0\n3\n3\n1e5\n0\n"});
  EXPECT_EQ(run.output.find("Calculation of "), std::string::npos);
  EXPECT_EQ(run.status, ExitStatus::Code(1));
}

TEST(CommandLine, HelpTellsBothUsesEveryOptionAndTheStatuses) {
  const ChildRun help = Command({"--help"});
  EXPECT_EQ(help.status, ExitStatus::Code(0));
  EXPECT_EQ(help.errors, "");
  EXPECT_EQ(help.output.rfind("Usage: nthroots\n  or:  nthroots [OPTION]... N A B\n", 0), 0u) << help.output;
  for (const char* text : {"-e, --entry=FORM", "-r, --roots=FORM", "-d, --digits=D", "--csv", "--svg=FILE",
                           "-h, --help", "-V, --version", "Ctrl+\\", "ESC", "Exit status:", "('.' here)"}) {
    EXPECT_NE(help.output.find(text), std::string::npos) << text;
  }
  // -h is the same; help wins over what follows it, not over what comes before.
  EXPECT_EQ(Command({"-h"}).output, help.output);
  EXPECT_EQ(Command({"3", "8", "0", "-h", "--bogus"}).output, help.output);
  EXPECT_EQ(Command({"-dh", "3", "8", "0"}).status, ExitStatus::Code(2));
  EXPECT_EQ(Command({"--bogus", "--help"}).status, ExitStatus::Code(2));
  EXPECT_NE(Command({"--help"}, "de_DE.UTF-8").output.find("(',' here)"), std::string::npos);
}

// ---- the one-shot listing is the dialogue's own ----

/// The dialogue's listing through a pipe: from "Calculation of" to the last root.
std::string DialogueListing(const std::string& answers, const std::string& locale) {
  const ChildRun run = RunProgram({.input = answers + "\x1b", .locale = locale});
  EXPECT_EQ(run.status, ExitStatus::Code(0));
  const std::size_t begin = run.output.rfind("Calculation of ");
  const std::size_t end = run.output.rfind("\n\nHit S or R");
  if (begin == std::string::npos || end == std::string::npos) return "(no listing) " + run.output;
  return run.output.substr(begin, end + 1 - begin);
}

TEST(CommandLine, TheListingHasTheDialoguesBytesForEveryFormAndDigitCount) {
  struct Case {
    const char* entry;
    const char* entry_key;
    std::string n, a, b;
    const char* locale;
  } cases[] = {
      {"cartesian", "1", "3", "8", "0", "C"},
      {"cartesian", "1", "12", "-1.5", "2.25", "C"},
      {"polar", "2", "5", "-2", "1", "C"},
      {"exponential", "3", "7", "0.001", "123.5", "C"},
      {"cartesian", "1", "4", "-", ".", "C"},  // refused by both ("-" does not convert)
      {"cartesian", "1", "4", "-,5", "1,25", "de_DE.UTF-8"},
      {"polar", "2", "100", "1x5", "1", "C"},  // refused by both
      {"exponential", "3", "11", "1234567,891", "-0,5", "de_DE.UTF-8"},
  };
  const char* forms[] = {"standard", "cartesian", "polar", "exponential"};
  for (const Case& c : cases) {
    for (int form = 0; form < 4; ++form) {
      for (int digits : {0, 3, 7}) {
        const std::vector<std::string> args = {"-e", c.entry, "-r", forms[form], "-d", std::to_string(digits), "--",
                                               c.n, c.a, c.b};
        SCOPED_TRACE(Joined(args) + " " + c.locale);
        const ChildRun one_shot = Command(args, c.locale);
        const std::string answers = std::string(c.entry_key) + "\n" + std::to_string(form) + "\n" +
                                    std::to_string(digits) + "\n" + c.n + "\n" + c.a + "\n" + c.b + "\n";
        if (one_shot.status == ExitStatus::Code(2)) {
          // Refused: the dialogue asks the components again instead of listing.
          const ChildRun dialogue = RunProgram({.input = answers, .locale = c.locale});
          EXPECT_EQ(dialogue.output.find("Calculation of "), std::string::npos);
          EXPECT_EQ(dialogue.status, ExitStatus::Code(1));
          continue;
        }
        EXPECT_EQ(one_shot.status, ExitStatus::Code(0)) << one_shot.errors;
        EXPECT_EQ(one_shot.errors, "");
        EXPECT_EQ(one_shot.output, DialogueListing(answers, c.locale));
      }
    }
  }
}

TEST(CommandLine, AListingToATerminalIsStillPlainText) {
  // No escape sequence and no title even where stdout is a terminal: what a
  // script captures is what a person sees. (Checked through script(1)'s
  // pseudo-terminal.)
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "no script(1)";
  const ChildRun run = RunProgram({.program = "/usr/bin/script",
                                   .arguments = {"-q", "-e", "-c", std::string(NTHROOTS_EXE) + " 3 8 0", "/dev/null"},
                                   .environment = {{"TERM", "xterm"}},
                                   .input_from = ChildStream::Null()});
  std::string expected;
  for (char ch : kCubeRootsOf8) {
    if (ch == '\n') expected += '\r';  // the terminal's own line ends
    expected += ch;
  }
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.status, ExitStatus::Code(0));
}

TEST(CommandLine, TheProgramTakesBackEveryNumberItsCsvWrites) {
  // The whole program, end to end: each field of these CSV rows (tiny, huge
  // and ordinary values) is an operand it lists from, with "." and in the
  // comma locale with ",". (Bit for bit on 1,000 random rows: one_shot_test.)
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--csv", "7", "-1e-300", "2.5E-6"}, {"--csv", "-e", "polar", "5", "1E300", "-3"},
        {"--csv", "6", "12.5", "0.001"}}) {
    const ChildRun csv = Command(args);
    ASSERT_EQ(csv.status, ExitStatus::Code(0)) << csv.errors;
    std::size_t line_start = csv.output.find('\n') + 1;
    for (std::size_t end; (end = csv.output.find('\n', line_start)) != std::string::npos; line_start = end + 1) {
      std::vector<std::string> fields;
      const std::string line = csv.output.substr(line_start, end - line_start);
      for (std::size_t at = line.find(',') + 1, comma; at != 0; at = comma + 1) {
        comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
      }
      ASSERT_EQ(fields.size(), 4u) << line;
      for (const char* locale : {"C", "de_DE.UTF-8"}) {
        std::vector<std::string> operands = fields;
        if (std::string(locale) != "C") {
          for (std::string& operand : operands) std::replace(operand.begin(), operand.end(), '.', ',');
        }
        SCOPED_TRACE(Joined(operands) + " " + locale);
        const ChildRun xy = Command({"--csv", "2", operands[0], operands[1]}, locale);
        const ChildRun polar = Command({"--csv", "-e", "polar", "2", operands[2], operands[3]}, locale);
        EXPECT_EQ(xy.status, ExitStatus::Code(0)) << xy.errors;
        EXPECT_EQ(polar.status, ExitStatus::Code(0)) << polar.errors;
      }
    }
  }
}

TEST(CommandLine, CsvHasAHeaderAndOneLineOfFiveFieldsPerRootWhateverTheLocaleFormAndDigits) {
  // The values themselves are checked bit for bit against the roots in the
  // CSV unit test; here: the layout, "." in every locale, and that the
  // display form and the digits do not change a single byte.
  const ChildRun plain = Command({"--csv", "12", "-4", "0"});
  EXPECT_EQ(plain.status, ExitStatus::Code(0));
  EXPECT_EQ(plain.errors, "");
  for (const auto& [args, locale] : {std::pair<std::vector<std::string>, const char*>{{"--csv", "12", "-4", "0"}, "de_DE.UTF-8"},
                                     {{"-r", "polar", "-d", "7", "12", "-4", "0", "--csv"}, "C"},
                                     {{"--csv", "-rexp", "-d0", "12", "-4", "0"}, "de_DE.UTF-8"}}) {
    SCOPED_TRACE(Joined(args) + " " + locale);
    const ChildRun run = Command(args, locale);
    EXPECT_EQ(run.status, ExitStatus::Code(0));
    EXPECT_EQ(run.output, plain.output);
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = plain.output.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(plain.output.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "k,real,imaginary,modulus,angle");
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind(std::to_string(k) + ",", 0), 0u);
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4);
    EXPECT_EQ(line.find_first_not_of("0123456789.,-e+"), std::string::npos);
  }
}

// ---- exit statuses ----

TEST(CommandLine, LostOutputIsAFailureAndAReaderThatLeftIsNot) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"one-shot listing", {"3", "8", "0"}, ""},
      {"long one-shot listing", {"1000000", "8", "0"}, ""},
      {"CSV", {"--csv", "1000", "8", "0"}, ""},
      {"help", {"--help"}, ""},
      {"dialogue", {}, "1\n0\n3\n3\n8\n0\n"},
      {"dialogue with a long listing", {}, "1\n0\n3\n1000000\n8\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramCall call{.arguments = c.args, .input = c.input, .output_to = ChildStream::Closed()};
    ChildRun run = RunProgram(call);
    EXPECT_EQ(run.errors, "nthroots: write error: Bad file descriptor\n");
    EXPECT_EQ(run.status, ExitStatus::Code(1));

    if (access("/dev/full", W_OK) == 0) {
      call.output_to = ChildStream::File("/dev/full");
      run = RunProgram(call);
      EXPECT_EQ(run.errors, "nthroots: write error: No space left on device\n");
      EXPECT_EQ(run.status, ExitStatus::Code(1));
    }

    // A file-size limit: the write fails with EFBIG instead of a signal.
    const std::string file = ::testing::TempDir() + "nthroots_fsize_" + std::to_string(getpid());
    close(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    call.output_to = ChildStream::File(file);
    call.file_size_limit = 50;  // less than any of the outputs
    run = RunProgram(call);
    EXPECT_EQ(run.errors, "nthroots: write error: File too large\n");
    EXPECT_EQ(run.status, ExitStatus::Code(1));
    unlink(file.c_str());
  }
}

TEST(CommandLine, AReaderThatLeavesEndsAHugeListingQuietly) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"2147483647", "8", "0"},
                                               std::vector<std::string>{"--csv", "2147483647", "8", "0"}}) {
    SCOPED_TRACE(Joined(args));
    ChildProcess child;
    ASSERT_TRUE(child.Start(ProgramOptions({.arguments = args, .input_from = ChildStream::Null()}))) << child.Error();
    char buffer[4096];
    ASSERT_GT(read(child.Output(), buffer, sizeof buffer), 0);
    child.CloseOutput();  // the reader leaves
    const ChildRun rest = FinishProgram(child);
    EXPECT_EQ(rest.status, ExitStatus::Code(0)) << "went on writing to a pipe without reader";
    EXPECT_EQ(rest.errors, "");
  }
}

TEST(CommandLine, TheInputEndingAtAQuestionIsAFailureAndAtTheCommandPromptIsNot) {
  const std::string message = "nthroots: the input ended at a question, before the roots were listed\n";
  struct Case {
    std::string input;
    bool listed;
  } cases[] = {
      {"1\n", false},
      {"1\n0\n3\n", false},
      {"1\n0\n3\n3\n8\n", false},
      {"1\n0\n3\n3\n8", false},  // the last answer without its Enter
      {"1\n0\n3\nabc\n", false},
      {"1\n0\n3\n3\n8\n0\n", true},
      {"1\n0\n3\n3\n8\n0\n\x1b", true},
      {"1\n0\n3\n3\n8\n0\nx3\n", false},  // a second calculation begun
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    const ChildRun run = RunProgram({.input = c.input});
    EXPECT_EQ(run.errors, c.listed ? "" : message);
    EXPECT_EQ(run.status, ExitStatus::Code(c.listed ? 0 : 1));
  }
}

// ---- pipe input in a UTF-8 locale ----

TEST(CommandLine, PipedUtf8IsReadAsCharactersInAUtf8Locale) {
  // "ä" is refused as a real part, so the echo shows it and the question comes again.
  struct Case {
    const char* locale;
    std::string typed;
    std::string echoed;
  } cases[] = {
      {"de_DE.UTF-8", "\xc3\xa4", "\xc3\xa4"},              // ä, one character
      {"C.UTF-8", "\xe2\x82\xac", "\xe2\x82\xac"},          // €, in the single-byte set as 128
      {"C.UTF-8", "\xe4\xb8\xad", "?"},                     // a character with no single-byte form
      {"C.UTF-8", "\xc3", "?"},                             // a sequence cut off by the end of the line
      {"C", "\xc3\xa4", "\xc3\x83\xc2\xa4"},                // one key per byte: "Ã¤"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + ::testing::PrintToString(c.typed));
    const ChildRun run = RunProgram({.input = "1\n0\n3\n2\n" + c.typed + "\n0\n4\n0\n\x1b", .locale = c.locale});
    EXPECT_NE(run.output.find("Real part (a)      ? " + c.echoed + "\nImaginary part (b) ? 0\nReal part (a)      ? 4\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Calculation of 2th roots of Z =  4\n"), std::string::npos);
    EXPECT_EQ(run.status, ExitStatus::Code(0));
  }
}

// The sanitizers reserve far more address space than any such limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceLimitsWork = false;
#else
constexpr bool kAddressSpaceLimitsWork = true;
#endif
#else
constexpr bool kAddressSpaceLimitsWork = true;
#endif

// The call run through the shell under `ulimit -v kib`.
ProgramCall UnderAddressSpaceLimit(ProgramCall call, int kib) {
  std::vector<std::string> arguments = {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                                        NTHROOTS_EXE};
  arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
  call.program = "/bin/sh";
  call.arguments = std::move(arguments);
  return call;
}

// With 10 MB of address space there is no room for a worker's stack: the
// listing goes on with one thread, in the one-shot command and in the
// dialogue through a pipe alike, byte for byte as without the limit.
TEST(CommandLine, LittleMemoryListsWithOneThreadAndTheSameBytes) {
  if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "a sanitizer build needs more address space";
  const ProgramCall calls[] = {{.arguments = {"1000000", "1", "0"}}, {.input = "1\n0\n3\n1000000\n1\n0\n"}};
  for (const ProgramCall& call : calls) {
    SCOPED_TRACE(call.arguments.empty() ? "the dialogue" : "the one-shot command");
    const ChildRun free = RunProgram(call);
    ASSERT_EQ(free.status, ExitStatus::Code(0));
    ASSERT_NE(free.output.find("Root 1000000:  1\n"), std::string::npos);
    const ChildRun limited = RunProgram(UnderAddressSpaceLimit(call, 10000));
    EXPECT_EQ(limited.status, ExitStatus::Code(0));
    EXPECT_EQ(limited.errors, "");
    EXPECT_TRUE(limited.output == free.output) << "the output differs from the run without a limit";
  }
}

// Tighter still, down to where the C++ runtime itself cannot start: either
// the whole listing and status 0, or what was listed so far, one line on
// stderr and status 1; never a crash.
TEST(CommandLine, MemoryThatCannotBeHadIsOneLineAndStatusOne) {
  if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "a sanitizer build needs more address space";
  const std::string whole = RunProgram({.arguments = {"100000", "1", "0"}}).output;
  for (int kib = 7000; kib <= 11000; kib += 250) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    const ChildRun run = RunProgram(UnderAddressSpaceLimit({.arguments = {"100000", "1", "0"}}, kib));
    if (run.status == ExitStatus::Code(0)) {
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(run.output == whole);
    } else {
      EXPECT_EQ(run.status, ExitStatus::Code(1));
      EXPECT_EQ(run.errors, "nthroots: out of memory\n");
      EXPECT_EQ(whole.compare(0, run.output.size(), run.output), 0) << "not a beginning of the listing";
    }
  }
}

// Sent by another process, SIGPIPE and SIGXFSZ end the one-shot command as
// they end the dialogue (a write's own EPIPE or EFBIG does not: see above).
TEST(CommandLine, SigpipeAndSigxfszFromOutsideEndTheListing) {
  for (int signal_number : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal_number));
    ChildProcess child;
    ASSERT_TRUE(child.Start(ProgramOptions({.arguments = {"2147483647", "8", "0"}, .input_from = ChildStream::Null()})))
        << child.Error();
    char buffer[4096];
    ASSERT_GT(read(child.Output(), buffer, sizeof buffer), 0);
    child.Signal(signal_number);
    const ChildRun rest = FinishProgram(child);
    EXPECT_EQ(rest.status, ExitStatus::Signal(signal_number));
    EXPECT_EQ(rest.errors, "");
  }
}

}  // namespace
