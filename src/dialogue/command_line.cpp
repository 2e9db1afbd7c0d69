/*
 * Turns the argument strings into one CommandLine that says which action to run and with which
 * settings. A single pass applies options as they come and sets operands aside; these are judged
 * only after the pass, because an --entry that follows them still decides how A and B are read.
 * The first error, --help or --version ends the work, and later arguments are not looked at.
 * Number checks are shared with the dialogue, except that an exponent is accepted here too. The
 * help text quotes the same range constants as the error messages.
 */
#include "dialogue/command_line.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "dialogue/input_checks.h"
#include "dialogue/settings.h"
#include "text/escaped_text.h"
#include "text/number_format.h"
#include "text/number_parse.h"

namespace nthroots {
namespace {

enum class OptionId { kEntry, kRoots, kDigits, kCsv, kSvg, kHelp, kVersion };

struct OptionEntry {
  OptionId id;
  // Without the dashes, which are stripped before LongOption compares.
  std::string_view name;
  char short_name;  // 0: none
  bool takes_value;
};

// Long names are compared with letter case, so '--CSV' is not recognized. Their first letters all
// differ, so one letter is enough, as in '--r=polar'. A new entry also needs its id in OptionId
// and its case in Parser::Apply.
constexpr std::array<OptionEntry, 7> kOptions = {{
    {OptionId::kEntry, "entry", 'e', true},
    {OptionId::kRoots, "roots", 'r', true},
    {OptionId::kDigits, "digits", 'd', true},
    {OptionId::kCsv, "csv", 0, false},
    {OptionId::kSvg, "svg", 0, true},
    {OptionId::kHelp, "help", 'h', false},
    {OptionId::kVersion, "version", 'V', false},
}};

// The names the form options take, with the form each stands for.
struct FormChoice {
  // Must be lower case: FormOfChoice lowers the typed value but not this name.
  std::string_view name;
  int form;  // index into FormNames
};
// 'standard' is offered for the roots only, so '--entry=standard' is a usage error.
constexpr std::array<FormChoice, 3> kEntryChoices = {{{"cartesian", 1}, {"polar", 2}, {"exponential", 3}}};
constexpr std::array<FormChoice, 4> kRootsChoices = {
    {{"standard", 0}, {"cartesian", 1}, {"polar", 2}, {"exponential", 3}}};

// "0 to 7", "2 to 2147483647": a setting's range as the messages and the help
// text name it.
std::string RangeText(std::int32_t least, std::int32_t most) {
  return FormatInteger(least) + " to " + FormatInteger(most);
}

// The user's own text in quotes, its control bytes escaped: a message must
// not carry a command to the terminal.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  out.append(EscapeControls(text, MessagesAreUtf8()));
  out.push_back('\'');
  return out;
}

// Changes only A to Z and passes other bytes through, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A choice named in full or by an unambiguous beginning, letter case ignored.
template <std::size_t N>
std::optional<int> FormOfChoice(std::string_view value, const std::array<FormChoice, N>& choices) {
  // An empty value would count as a beginning of every name, yet it names no form.
  if (value.empty()) return std::nullopt;
  std::optional<int> found;
  for (const FormChoice& choice : choices) {
    // A longer value cannot be a beginning of this name, and skipping it keeps choice.name[i]
    // below in range.
    if (value.size() > choice.name.size()) continue;
    bool prefix = true;
    // 'Pol' differs from 'standard', 'cartesian' and 'exponential' at its first letter and agrees
    // with 'polar' in all three, so the result is form 2.
    for (std::size_t i = 0; i < value.size(); ++i) prefix = prefix && Lower(value[i]) == choice.name[i];
    if (!prefix) continue;
    // A full name wins at once, even if it were also the beginning of another choice.
    if (value.size() == choice.name.size()) return choice.form;
    if (found) return std::nullopt;  // ambiguous
    found = choice.form;
  }
  return found;
}

template <std::size_t N>
std::string ChoiceList(const std::array<FormChoice, N>& choices) {
  // Joins the names as a sentence does; for kEntryChoices: 'cartesian', 'polar' or 'exponential'.
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += i + 1 == N ? " or " : ", ";
    out += Quoted(choices[i].name);
  }
  return out;
}

// An argument beginning with "-" and a digit or the decimal separator is a
// negative number, not an option.
bool IsNegativeNumber(std::string_view arg) {
  // '-8' passes, and so does '-.5' where the separator is a point. For this reason no short option
  // can be a digit or the separator.
  return arg.size() >= 2 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == DecimalSeparatorChar());
}

bool IsExponentMark(char c) { return c == 'E' || c == 'e'; }

// A component operand: a number as the dialogue's answer takes it, or one
// with a digit and an exponent after it ("1e5", "-2.5E-6", "1.2E+249"), the
// notation the listing and the CSV write for large and small numbers.
bool IsComponentOperand(std::string_view text) {
  // The text is split at the first exponent mark: '1.2E+249' gives the significand '1.2' and the
  // exponent '+249', whose sign is dropped before the digits are checked. Without a mark the
  // dialogue's own check decides alone.
  std::size_t mark = 0;
  while (mark < text.size() && !IsExponentMark(text[mark])) ++mark;
  if (mark == text.size()) return IsReal(text);
  const std::string_view significand = text.substr(0, mark);
  std::string_view exponent = text.substr(mark + 1);
  bool has_digit = false;
  for (const char c : significand) has_digit = has_digit || (c >= '0' && c <= '9');
  // IsReal accepts a lone sign or separator, so a digit is demanded separately; '-E5' fails here.
  if (!has_digit || !IsReal(significand)) return false;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
  // Refuses '1e' and '1e+', which leave an empty exponent, and a second mark as in '1e5e3'.
  return IsInteger(exponent);
}

// Good for one Run: that method resets next_ but not done_, the operands or the result. The
// arguments are held by reference and must outlive the parser.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine Run() {
    bool options_ended = false;
    // The loop header has no step because next_ also moves inside the option methods, when an
    // option takes the following argument as its value.
    for (next_ = 0; next_ < args_.size() && !done_;) {
      const std::string& arg = args_[next_++];
      // In '-r polar -d 5 3 -8 0' the options consume 'polar' and '5', and '3', '-8' and '0'
      // become operands. Options may also follow operands until '--' ends them. A lone '-' counts
      // as an operand.
      if (options_ended || arg.size() < 2 || arg[0] != '-' || IsNegativeNumber(arg)) {
        operands_.push_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg[1] == '-') {
        LongOption(std::string_view(arg).substr(2));
      } else {
        ShortOptions(std::string_view(arg).substr(1));
      }
    }
    // Once the outcome is settled the operands no longer matter, so '--help 3' still shows the
    // help.
    if (!done_) Operands();
    return result_;
  }

 private:
  // Keeps the first error: when done_ is set, a later call changes nothing. Callers can therefore
  // go on after a failure without overwriting its message.
  void Fail(std::string error) {
    if (done_) return;
    result_.Action = CommandAction::kUsageError;
    result_.Error = std::move(error);
    done_ = true;
  }

  // Takes the argument without its '--'. A beginning that fits one option is enough: '--dig=3'
  // gives the name 'dig', which fits only 'digits', and the value '3'.
  void LongOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    // Without '=' the position is npos, and substr then takes the whole text as the name.
    const std::string_view name = text.substr(0, equals);
    const OptionEntry* entry = nullptr;
    bool ambiguous = false;
    for (const OptionEntry& option : kOptions) {
      if (option.name.substr(0, name.size()) != name) continue;
      if (option.name.size() == name.size()) {
        // The exact name settles it, whatever beginnings matched earlier in the table.
        entry = &option;
        ambiguous = false;
        break;
      }
      ambiguous = ambiguous || entry != nullptr;
      entry = &option;
    }
    const std::string shown = "--" + std::string(name);
    if (entry == nullptr) return Fail("unrecognized option " + Quoted(shown));
    if (ambiguous) return Fail("option " + Quoted(shown) + " is ambiguous");
    const std::string full = "--" + std::string(entry->name);
    if (!entry->takes_value) {
      // The sign itself counts, not the value after it: '--csv=' is refused as well.
      if (equals != std::string_view::npos) return Fail("option " + Quoted(full) + " doesn't allow an argument");
      return Apply(*entry, {});
    }
    if (equals != std::string_view::npos) return Apply(*entry, text.substr(equals + 1));
    if (next_ >= args_.size()) return Fail("option " + Quoted(full) + " requires an argument");
    // The next argument is the value whatever it looks like: '--svg --csv' names a file called
    // '--csv'.
    Apply(*entry, args_[next_++]);
  }

  // Options without a value can be joined, and one that takes a value uses up the rest: '-rpolar'
  // equals '-r polar'. In '-hV' the h sets done_, which stops the loop before V.
  void ShortOptions(std::string_view cluster) {
    for (std::size_t i = 0; i < cluster.size() && !done_; ++i) {
      const OptionEntry* entry = nullptr;
      for (const OptionEntry& option : kOptions) {
        // The test against 0 keeps entries that have no short name from ever matching.
        if (option.short_name != 0 && option.short_name == cluster[i]) entry = &option;
      }
      if (entry == nullptr) return Fail("invalid option -- " + Quoted(cluster.substr(i, 1)));
      if (!entry->takes_value) {
        Apply(*entry, {});
        continue;
      }
      // The rest of the cluster is the value, or else the next argument.
      if (i + 1 < cluster.size()) return Apply(*entry, cluster.substr(i + 1));
      if (next_ >= args_.size()) return Fail("option requires an argument -- " + Quoted(cluster.substr(i, 1)));
      return Apply(*entry, args_[next_++]);
    }
  }

  // A form option: the form its value names, or a usage error listing the choices.
  template <std::size_t N>
  void ApplyForm(std::string& form, const std::array<FormChoice, N>& choices, const std::string& option,
                 std::string_view value) {
    if (const auto index = FormOfChoice(value, choices)) {
      form = FormNames[static_cast<std::size_t>(*index)];
    } else {
      Fail("invalid argument " + Quoted(value) + " for " + Quoted(option) + ": it is one of " + ChoiceList(choices));
    }
  }

  // Stores one recognized option. A repeated option replaces the earlier value, so '-d 3 -d 5'
  // leaves 5. Options that only a listing uses also leave their full name in listing_option_, from
  // which Operands tells that a listing was meant.
  void Apply(const OptionEntry& entry, std::string_view value) {
    const std::string full = "--" + std::string(entry.name);
    switch (entry.id) {
      case OptionId::kEntry:
        ApplyForm(result_.InputForm, kEntryChoices, full, value);
        listing_option_ = full;
        break;
      case OptionId::kRoots:
        ApplyForm(result_.RootsForm, kRootsChoices, full, value);
        listing_option_ = full;
        break;
      case OptionId::kDigits:
        // As the dialogue's question takes it.
        if (const auto digits = DigitsOfAnswer(value)) {
          result_.Digits = *digits;
        } else {
          Fail("invalid argument " + Quoted(value) + " for " + Quoted(full) + ": it is one digit from " +
               RangeText(kMinDigits, kMaxDigits));
        }
        listing_option_ = full;
        break;
      case OptionId::kCsv:
        result_.Csv = true;
        listing_option_ = full;
        break;
      case OptionId::kSvg:
        // An empty SvgFile stands for no picture, so '--svg=' has to be refused here or the
        // request would be dropped silently.
        if (value.empty()) return Fail("invalid argument '' for '--svg': it names the picture's file");
        result_.SvgFile = std::string(value);
        listing_option_ = full;
        break;
      case OptionId::kHelp:
        result_.Action = CommandAction::kHelp;
        done_ = true;
        break;
      case OptionId::kVersion:
        result_.Action = CommandAction::kVersion;
        done_ = true;
        break;
    }
  }

  void Operands() {
    if (operands_.empty()) {
      // With no arguments the action stays kDialogue. A listing option without operands, such as
      // '-d 3' alone, is an error, since the dialogue asks for its own settings.
      if (!listing_option_.empty()) {
        Fail("missing operands after " + Quoted(listing_option_) + ": a listing needs N, A and B");
      }
      return;  // the dialogue
    }
    if (operands_.size() < 3) return Fail("missing operand after " + Quoted(operands_.back()) + ": a listing needs N, A and B");
    if (operands_.size() > 3) return Fail("extra operand " + Quoted(operands_[3]) + ": a listing takes N, A and B only");

    const std::string& n = operands_[0];
    const auto index = RootIndexOfAnswer(n);
    if (!index) {
      return Fail("invalid root index " + Quoted(n) + ": N is a whole number from " +
                  RangeText(kMinRootIndex, kMaxRootIndex));
    }
    const bool cartesian = result_.InputForm == FormNames[1];
    // Both components are tried before done_ is tested. If both are bad, Fail keeps the message
    // about the first, and the 0.0 returned in place of a value never reaches the result.
    const double a = Component(operands_[1], cartesian ? "real part (a)" : "modulus (r)");
    const double b = Component(operands_[2], cartesian ? "imaginary part (b)" : "angle (T)");
    if (done_) return;
    result_.Action = CommandAction::kListing;
    result_.RootIndex = *index;
    result_.Z.Form = result_.InputForm;
    result_.Z.A = a;
    result_.Z.B = b;
  }

  // One component, checked and converted as the dialogue does it.
  double Component(const std::string& text, const char* what) {
    if (!IsComponentOperand(text)) {
      std::string why = "it is digits with an optional sign in front and at most one decimal separator ";
      why += Quoted(std::string(1, DecimalSeparatorChar()));
      why += ", and an optional exponent such as 'E-6'";
      Fail("invalid " + std::string(what) + " " + Quoted(text) + ": " + why);
      return 0.0;
    }
    const auto value = ParseReal(text);
    if (!value.ok()) {
      Fail("invalid " + std::string(what) + " " + Quoted(text) + ": " +
           (text.size() <= 1 ? "a sign alone is no number" : "it is too long"));
      return 0.0;
    }
    // Only an exponent reaches beyond the largest double; the dialogue's
    // texts are too short to.
    if (!std::isfinite(value.value())) {
      Fail("invalid " + std::string(what) + " " + Quoted(text) + ": it is beyond the largest number, " +
           FormatGeneral(std::numeric_limits<double>::max()));
      return 0.0;
    }
    return value.value();
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  // Set by Fail, --help and --version: the result stands and no further argument is read.
  bool done_ = false;
  std::vector<std::string> operands_;
  std::string listing_option_;  // the last option that only a listing uses
  CommandLine result_;
};

}  // namespace

// The result owns its strings, so it stays valid after the arguments are gone.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) { return Parser(arguments).Run(); }

// Built on each call because the separator comes from the locale: with a comma the example reads
// '-2,5E-6'. Ranges and the default digits follow their constants, but the option and form names
// are written out and must be kept in step with kOptions, kEntryChoices and kRootsChoices.
std::string HelpText() {
  const char separator = DecimalSeparatorChar();
  std::string text =
      "Usage: nthroots\n"
      "  or:  nthroots [OPTION]... N A B\n"
      "List all N-th roots of one complex number.\n"
      "\n"
      "With no operands, ask for the forms, the digits, N and the number in a\n"
#ifdef _WIN32
      // Ctrl+Break is the console's break key; Ctrl+\ types a glyph there.
      "dialogue: Ctrl+Break leaves it at any moment, ESC at the last prompt\n"
      "(Ctrl+C is an ordinary key).\n"
#else
      "dialogue: Ctrl+\\ leaves it at any moment, ESC at the last prompt.\n"
#endif
      "With N A B, list the N roots of the number with components A and B, and end.\n"
      "\n"
      "  -e, --entry=FORM     how A and B are read: cartesian (real and imaginary\n"
      "                         part, the default), polar or exponential (modulus\n"
      "                         and angle in radians)\n"
      "  -r, --roots=FORM     how the roots are shown: standard (the default),\n"
      "                         cartesian, polar or exponential\n"
      "  -d, --digits=D       decimal digits shown, ";
  text += RangeText(kMinDigits, kMaxDigits) + " (default " + FormatInteger(kDefaultDigits) + ")\n";
  text +=
      "      --csv            instead of the text, one CSV line per root: k, real\n"
      "                         part, imaginary part, modulus and angle, each as\n"
      "                         the shortest text that reads back to the same value\n"
      "      --svg=FILE       also draw the roots in the complex plane, as SVG in FILE\n"
      "  -h, --help           show this help and end\n"
      "  -V, --version        show the version and end\n"
      "\n"
      "N is a whole number from ";
  text += RangeText(kMinRootIndex, kMaxRootIndex) + ". A and B are typed as in the\n";
  text +=
      "dialogue: digits with an optional sign and at most one decimal separator,\n"
      "the locale's ('";
  text.push_back(separator);
  text +=
      "' here), and here also with an exponent as the listing and\n"
      "the CSV write it (1e5, -2";
  text.push_back(separator);
  text +=
      "5E-6). An operand that begins with '-' and a\n"
      "digit or the separator is a number, not an option; '--' ends the options.\n"
      "\n"
      "Exit status:\n"
      "  0      done: ESC or the end of the input at the last prompt, a listing,\n"
      "         --help or --version complete, or the reader of the output gone\n"
      "  1      the input ended during a question, output was lost, or the\n"
      "         picture could not be written (a line on stderr says which)\n"
      "  2      a usage error\n"
#ifdef _WIN32
      "Ctrl+Break and closing the window end it with the status Windows gives\n"
      "such an end (0xC000013A).\n"
#else
      "  128+S  the signal S ended it (Ctrl+\\ is SIGQUIT: 131)\n"
#endif
      "\n"
      "Example: the cube roots of -8, in polar form with 5 digits:\n"
      "  nthroots -r polar -d 5 3 -8 0\n";
  return text;
}

}  // namespace nthroots
