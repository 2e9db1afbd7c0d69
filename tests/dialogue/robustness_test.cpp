// Whole dialogues in plain-text mode (input as from a pipe, on a scripted
// terminal) on bad and extreme input: every answer length, every byte value,
// a flood of keys in one answer, the input ending anywhere, and extreme
// numbers. The dialogue must always give its own answer (the
// question again), end cleanly, keep the plain output clean, and show only
// number texts or the special texts "+Inf", "-Inf" and "Nan".

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/allocation_count.h"
#include "support/dialogue_session.h"
#include "support/dialogue_texts.h"
#include "support/number_text_reader.h"

namespace nthroots {
namespace {

using testing::ComplexParts;
using testing::FakeTerminal;
using testing::ReadComplexText;
using testing::RootLabel;
using testing::SplitLines;

using testing::DialogueOutcome;
using End = testing::DialogueEnd;
namespace prompt = testing::prompt;
namespace text = testing::text;

/// The rows as they finally stand (a row written again after "\r" once).
std::vector<std::string> Rows(const DialogueOutcome& run) {
  std::vector<std::string> rows;
  for (const std::string& line : SplitLines(run.output)) {
    const std::size_t cr = line.rfind('\r');
    rows.push_back(cr == std::string::npos ? line : line.substr(cr + 1));
  }
  return rows;
}

/// How often text shows on the rows as they finally stand.
int CountShown(const DialogueOutcome& run, std::string_view text) {
  std::string shown;
  for (const std::string& row : Rows(run)) shown += row + "\n";
  int n = 0;
  for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) ++n;
  return n;
}

/// The lines from the first header on: the result screens.
std::vector<std::string> Results(const DialogueOutcome& run) {
  const std::size_t at = run.output.find("Calculation of ");
  return at == std::string::npos ? std::vector<std::string>() : SplitLines(run.output.substr(at));
}

/// The whole dialogue on streamed input (as from a pipe) arriving in the
/// given reads (an empty one is a pause: a wait with a limit ends without
/// input). Past output_limit bytes the output is gone. Plain output unless a
/// terminal is asked for.
DialogueOutcome DialogueInReads(const std::vector<std::string>& reads, std::size_t output_limit = SIZE_MAX,
                                OutputKind output_kind = OutputKind::kPlain) {
  FakeTerminal terminal(output_kind, InputKind::kStream);
  terminal.output_limit = output_limit;
  for (const std::string& read : reads) {
    if (read.empty()) {
      terminal.Pause();
    } else {
      terminal.Type(read);
    }
  }
  return testing::RunDialogueOn(terminal);
}

/// The same with all input in one read, or one byte per read.
DialogueOutcome Dialogue(const std::string& input, std::size_t output_limit = SIZE_MAX, bool byte_by_byte = false,
                         OutputKind output_kind = OutputKind::kPlain) {
  std::vector<std::string> reads;
  if (byte_by_byte) {
    for (char c : input) reads.emplace_back(1, c);
  } else if (!input.empty()) {
    reads.push_back(input);
  }
  return DialogueInReads(reads, output_limit, output_kind);
}

/// What is wrong with plain output, or empty: only "\n" and "\r" of the
/// control bytes, well-formed UTF-8 without C1 controls, and no answer row
/// longer than its prompt and 254 characters.
std::string PlainOutputFault(const std::string& out) {
  std::size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      if ((b < 32 && b != '\n' && b != '\r') || b == 127) return "raw control byte " + std::to_string(b);
      ++i;
      continue;
    }
    int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (length == 0 || (b >= 0xE0 && b < 0xF0 && length != 3)) return "bad UTF-8 lead byte";
    if (i + static_cast<std::size_t>(length) > out.size()) return "cut UTF-8 sequence";
    char32_t cp = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return "bad UTF-8 continuation";
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return "overlong UTF-8";
    if (cp >= 0xD800 && cp <= 0xDFFF) return "UTF-8 surrogate";
    if (cp >= 0x80 && cp <= 0x9F) return "C1 control code point";
    i += static_cast<std::size_t>(length);
  }
  for (std::string line : SplitLines(out)) {
    const std::size_t cr = line.rfind('\r');
    if (cr != std::string::npos) line.erase(0, cr + 1);  // a row written again
    for (std::string_view question : prompt::kAnswered) {
      if (line.rfind(question, 0) != 0) continue;
      std::size_t chars = 0;
      for (std::size_t k = question.size(); k < line.size(); ++k) {
        chars += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
      }
      if (chars > 254) return "an answer row of " + std::to_string(chars) + " characters";
    }
  }
  return {};
}

/// The row that shows the answer to the prompt's n-th asking (0-based).
std::string AnswerRow(const std::string& output, std::string_view question, int n = 0) {
  std::size_t at = std::string::npos;
  for (int i = 0; i <= n; ++i) {
    at = output.find(question, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  const std::size_t end = output.find('\n', at);
  return output.substr(at + question.size(), end == std::string::npos ? std::string::npos : end - at - question.size());
}

// --- Answer lengths ---------------------------------------------------------

TEST(RobustnessTest, AnswersUpTo254BytesAreTakenWholeLongerOnesAreCut) {
  // Zeros and one digit at the end: up to 254 bytes the digit is part of the
  // answer; from 255 on it is ignored and the value is 0.
  for (int length = 0; length <= 300; ++length) {
    const std::string typed = length == 0 ? "" : std::string(static_cast<std::size_t>(length - 1), '0') + "3";
    const std::string kept = typed.substr(0, 254);
    const bool index_accepted = length >= 1 && length <= 254;
    {
      const DialogueOutcome run = Dialogue("1\n0\n3\n" + typed + "\n" + (index_accepted ? "" : "3\n") + "8\n0\n");
      SCOPED_TRACE("root index of " + std::to_string(length) + " bytes");
      EXPECT_EQ(run.end, End::kInputEnded);
      EXPECT_EQ(PlainOutputFault(run.output), "");
      EXPECT_EQ(AnswerRow(run.output, prompt::kRoot), kept);
      EXPECT_EQ(CountShown(run, prompt::kRoot), index_accepted ? 1 : 2);
      EXPECT_EQ(CountShown(run, "Calculation of 3th roots of Z =  8\n"), 1);
      EXPECT_EQ(CountShown(run, "\nRoot 3: "), 1);
    }
    {
      const DialogueOutcome run = Dialogue("1\n0\n3\n2\n" + typed + "\n0\n" + (length == 0 ? "4\n0\n" : ""));
      SCOPED_TRACE("real part of " + std::to_string(length) + " bytes");
      EXPECT_EQ(run.end, End::kInputEnded);
      EXPECT_EQ(PlainOutputFault(run.output), "");
      EXPECT_EQ(AnswerRow(run.output, prompt::kReal), kept);
      const char* header = length == 0                   ? "Calculation of 2th roots of Z =  4\n"
                           : length <= 254               ? "Calculation of 2th roots of Z =  3\n"
                                                         : "Calculation of 2th roots of Z =  0\n";
      EXPECT_EQ(CountShown(run, header), 1);
    }
  }
}

TEST(RobustnessTest, AHundredThousandKeysInOneAnswerKeepTheFirst254) {
  const std::string flood = "1" + std::string(99999, '7');
  {
    // 254 digits: 1.77...E253, shown with two digits since its fixed text
    // would be longer than 255 characters.
    const DialogueOutcome run = Dialogue("1\n0\n3\n2\n" + flood + "\n0\n");
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(PlainOutputFault(run.output), "");
    EXPECT_EQ(AnswerRow(run.output, prompt::kReal), flood.substr(0, 254));
    EXPECT_EQ(CountShown(run, "Calculation of 2th roots of Z =  1.8E253\n"), 1);
    const auto results = Results(run);
    ASSERT_GE(results.size(), 4u);
    for (int k = 1; k <= 2; ++k) {
      const std::string& line = results[1 + static_cast<std::size_t>(k)];
      ASSERT_EQ(line.rfind(RootLabel(k, 2), 0), 0u) << line;
      ComplexParts parts;
      ASSERT_EQ(ReadComplexText(line.substr(8), "standard", 3, '.', &parts), "") << line;
      // Squared, the root gives the 254-digit number to 14 digits.
      const std::complex<long double> w(parts.a.Value(), parts.b.Value());
      EXPECT_NEAR(static_cast<double>((w * w).real() / 1.77777777777777777777e253L), 1.0, 1e-13) << line;
    }
  }
  {
    // 254 digits of root index do not convert: asked again.
    const std::string index_flood = "2" + std::string(99999, '0');
    const DialogueOutcome run = Dialogue("1\n0\n3\n" + index_flood + "\n3\n8\n0\n");
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(AnswerRow(run.output, prompt::kRoot), index_flood.substr(0, 254));
    EXPECT_EQ(CountShown(run, prompt::kRoot), 2);
    EXPECT_EQ(CountShown(run, "Calculation of 3th roots of Z =  8\n"), 1);
  }
  {
    // Keys beyond the 254th are ignored, editing keys still work: Esc clears
    // the full line and the next answer is taken as typed.
    const DialogueOutcome run = Dialogue("1\n0\n3\n" + std::string(100000, '9') + "\x1b" "5\n1\n0\n");
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(CountShown(run, "Calculation of 5th roots of Z =  1\n"), 1);
  }
}

// --- Every byte value -------------------------------------------------------

struct Base {
  const char* name;
  std::vector<std::string> answers;  // forms, digits, root index, two components
  std::vector<std::string_view> prompts;
};

const Base kBases[] = {
    {"polar entry", {"2", "3", "3", "3", "4", "1"},
     {prompt::kForm, prompt::kDisplay, prompt::kDigits, prompt::kRoot, prompt::kModulus, prompt::kAngle}},
    {"Cartesian entry", {"1", "1", "2", "5", "-8", ".5"},
     {prompt::kForm, prompt::kDisplay, prompt::kDigits, prompt::kRoot, prompt::kReal, prompt::kImaginary}},
};

std::string Join(const std::vector<std::string>& answers) {
  std::string input;
  for (const auto& a : answers) input += a + "\n";
  return input;
}

TEST(RobustnessTest, AnyByteTypedAndClearedWithEscLeavesTheResultUnchanged) {
  // Any byte but a line end, typed into an answer and wiped with Esc, changes
  // nothing but what the answer's row showed meanwhile.
  for (const Base& base : kBases) {
    const DialogueOutcome clean = Dialogue(Join(base.answers));
    ASSERT_EQ(clean.end, End::kInputEnded);
    const auto clean_results = Results(clean);
    ASSERT_FALSE(clean_results.empty());
    for (std::size_t q = 0; q < base.answers.size(); ++q) {
      for (int b = 0; b < 256; ++b) {
        if (b == '\n' || b == '\r') continue;
        auto answers = base.answers;
        answers[q] = std::string(1, static_cast<char>(b)) + "\x1b" + answers[q];
        const DialogueOutcome run = Dialogue(Join(answers));
        SCOPED_TRACE(std::string(base.name) + ", answer " + std::to_string(q) + ", byte " + std::to_string(b));
        ASSERT_EQ(run.end, End::kInputEnded);
        ASSERT_EQ(PlainOutputFault(run.output), "");
        const std::string question(base.prompts[q]);
        ASSERT_EQ(CountShown(run, question), 1) << "asked again";
        // The answer's row shows the prompt and the answer, nothing of the
        // erased byte.
        const auto rows = Rows(run);
        ASSERT_EQ(std::count(rows.begin(), rows.end(), question + base.answers[q]), 1);
        ASSERT_EQ(Results(run), clean_results);
      }
    }
  }
}

TEST(RobustnessTest, AnyByteAsAnAnswerGetsTheDialoguesOwnAnswer) {
  // Raw bytes in place of each answer, then the rest of the session: the
  // dialogue asks again or goes on, and always ends with the input.
  for (const Base& base : kBases) {
    for (std::size_t q = 0; q < base.answers.size(); ++q) {
      for (int b = 0; b < 256; ++b) {
        auto answers = base.answers;
        answers[q] = std::string(1, static_cast<char>(b)) + answers[q] + static_cast<char>(b);
        const DialogueOutcome run = Dialogue(Join(answers));
        SCOPED_TRACE(std::string(base.name) + ", answer " + std::to_string(q) + ", byte " + std::to_string(b));
        ASSERT_EQ(run.end, End::kInputEnded);
        ASSERT_EQ(PlainOutputFault(run.output), "");
      }
    }
  }
  // All byte values in one answer, and all of them as the whole input.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& input : {"1\n0\n3\n" + all + "\n3\n8\n0\n", all + all + all}) {
    const DialogueOutcome run = Dialogue(input);
    EXPECT_TRUE(run.end == End::kInputEnded || run.end == End::kEsc);
    EXPECT_EQ(PlainOutputFault(run.output), "");
  }
}

TEST(RobustnessTest, PastedTerminalSequencesReachThePlainOutputAsGlyphsOnly) {
  // Each byte of a pasted sequence is a key: ESC clears the line, the rest
  // is stored and echoed as glyphs. The answer is refused and asked again.
  const std::string sequences[] = {
      "\x1b]0;title\x07", "\x1b[2J", "\x1b[?1049h", "\x1b[31m", "\x1b" "c", "\x9b" "2J", "\x1bP1$r\x1b\\",
      "\x1b" + std::string(300, '['), "\x07\x08\x7f\x1b\x1b\x1b", "\x1b[200~x\x1b[201~",
  };
  for (const std::string& pasted : sequences) {
    SCOPED_TRACE(::testing::PrintToString(pasted));
    const DialogueOutcome run = Dialogue("1\n0\n3\n" + pasted + "x\n3\n8\n0\n");
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(PlainOutputFault(run.output), "");
    EXPECT_EQ(CountShown(run, prompt::kRoot), 2);
    EXPECT_EQ(CountShown(run, "Calculation of 3th roots of Z =  8\n"), 1);
  }
}

/// What is wrong with output to a terminal, or empty: escape sequences only
/// of the writer's own kinds (CSI with the finals m, H, J, G), of the control
/// bytes only CR, LF and BS, no C1 controls: nothing typed reaches it raw.
std::string TerminalOutputFault(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return "ESC not starting a CSI";
      std::size_t j = i + 2;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() || std::string_view("mHJG").find(out[j]) == std::string_view::npos) {
        return "unexpected escape sequence at " + std::to_string(i);
      }
      i = j;
    } else if ((b < 32 && b != '\r' && b != '\n' && b != '\b') || b == 127) {
      return "raw control byte " + std::to_string(b);
    } else if (b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
      return "C1 control code point";
    }
  }
  return {};
}

TEST(RobustnessTest, NoTypedByteReachesATerminalRaw) {
  // Every byte, and pasted sequences, in an answer shown on a terminal.
  std::vector<std::string> typed;
  for (int b = 0; b < 256; ++b) typed.emplace_back(1, static_cast<char>(b));
  typed.insert(typed.end(), {"\x1b]0;title\x07", "\x1b[2J", "\x1b[?1049h", "\x9b" "2J", "\x1b" "c"});
  for (const std::string& bytes : typed) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const DialogueOutcome run = Dialogue("1\n0\n3\n" + bytes + "5" + bytes + "\n3\n8\n0\n", SIZE_MAX, false,
                                 OutputKind::kTerminal);
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(TerminalOutputFault(run.output), "");
  }
}

TEST(RobustnessTest, EveryByteAtTheCommandPromptActsAsItsKey) {
  // Then three empty answers: both forms (when asked), the digits (when
  // asked), and root indexes, which are refused until the input ends.
  const std::string calculation = "2\n1\n3\n2\n4\n0\n";
  for (int b = 0; b < 256; ++b) {
    const DialogueOutcome run = Dialogue(calculation + static_cast<char>(b) + "\n\n\n");
    SCOPED_TRACE("byte " + std::to_string(b));
    EXPECT_EQ(PlainOutputFault(run.output), "");
    const bool settings = b == 'S' || b == 's' || b == 'R' || b == 'r';
    const bool forms = settings || b == 'C' || b == 'c' || b == 'F' || b == 'f';
    if (b == 27) {
      EXPECT_EQ(run.end, End::kEsc);
      EXPECT_EQ(CountShown(run, "Determination of"), 2) << "nothing more after ESC";
      continue;
    }
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(CountShown(run, text::kFormHeading + "\n"), forms ? 2 : 1);
    EXPECT_EQ(CountShown(run, prompt::kDigits), settings ? 2 : 1);
    EXPECT_EQ(CountShown(run, "Determination of"), 3) << "one title for the next cycle";
  }
}

// --- End of input anywhere --------------------------------------------------

// Sessions without editing keys, so that what is shown only grows.
const char* const kSessions[] = {
    // Cartesian entry, standard display; then C: polar entry, Cartesian
    // display; then S: exponential entry, polar display, 7 digits, n = 12;
    // then another key: a modulus of -0; then R: lone CRs as line ends, a
    // refused root index, 10 roots; then ESC.
    "1\n0\n3\n3\n8\n0\n" "C2\n1\n2\n4\n3.141592653589793\n" "S3\n2\n7\n12\n1\n-2.5\n" "x5\r\n-.\r\n0\r\n"
    "R3\r3\r\r0\r10\r.5\r-1\r\x1b",
    // Refused answers of every question on the way.
    "4\n1\n9\n3\n9\n1\n0\n2.0\n2\n1e5\n1\n-\n.\n-.\n \n",
};

TEST(RobustnessTest, InputEndingAtAnyPointEndsCleanlyWithAllOutputWritten) {
  for (const std::string session : kSessions) {
    const DialogueOutcome full = Dialogue(session);
    ASSERT_TRUE(full.end == End::kEsc || full.end == End::kInputEnded);
    ASSERT_EQ(PlainOutputFault(full.output), "");
    // The same session typed one byte per read shows the same.
    EXPECT_EQ(Dialogue(session, SIZE_MAX, true).output, full.output);
    std::size_t shown = 0;
    for (std::size_t length = 0; length < session.size(); ++length) {
      const DialogueOutcome run = Dialogue(session.substr(0, length));
      SCOPED_TRACE("input cut after " + std::to_string(length) + " bytes");
      ASSERT_EQ(run.end, End::kInputEnded);
      // Everything up to the end of the input is shown, and only that: a
      // beginning of the whole output, and longer with every key (but the
      // line feed of a CR LF, which was one Enter with its CR).
      ASSERT_EQ(full.output.compare(0, run.output.size(), run.output), 0);
      const bool joined_lf = length >= 2 && session[length - 1] == '\n' && session[length - 2] == '\r';
      if (length > 0 && !joined_lf) {
        ASSERT_GT(run.output.size(), shown);
      } else {
        ASSERT_GE(run.output.size(), shown);
      }
      shown = run.output.size();
      ASSERT_EQ(PlainOutputFault(run.output), "");
    }
  }
}

TEST(RobustnessTest, OutputGoingAwayAtAnyPointEndsQuietly) {
  // One key per read, so that every wait writes out what is pending; the
  // output goes away after every possible number of bytes.
  const std::string session = kSessions[0];
  const DialogueOutcome full = Dialogue(session, SIZE_MAX, true);
  ASSERT_EQ(full.end, End::kEsc);
  for (std::size_t limit = 0; limit < full.output.size(); limit += 3) {
    const DialogueOutcome run = Dialogue(session, limit, true);
    SCOPED_TRACE("output gone after " + std::to_string(limit) + " bytes");
    ASSERT_EQ(run.end, End::kOutputGone);
    ASSERT_LE(run.output.size(), limit);
    ASSERT_EQ(full.output.compare(0, run.output.size(), run.output), 0);
  }
}

TEST(RobustnessTest, ACrLfSplitAcrossReadsIsOneEnter) {
  // A pause between CR and LF (the writer flushed in between) changes nothing.
  const DialogueOutcome whole = Dialogue("1\r\n0\r\n3\r\n3\r\n8\r\n0\r\n");
  ASSERT_EQ(whole.end, End::kInputEnded);
  const std::vector<std::string> splits[] = {
      {"1\r", "", "\n0\r\n3\r\n3\r\n8\r\n0\r\n"},
      {"1\r", "", "", "\n0\r", "", "\n3\r\n3\r\n8\r\n0\r", "", "\n"},
      {"1\r", "\n0\r", "\n3\r", "\n3\r", "\n8\r", "\n0\r", "\n"},
  };
  for (const auto& reads : splits) {
    const DialogueOutcome run = DialogueInReads(reads);
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(run.output, whole.output);
  }
}

TEST(RobustnessTest, InputEndingAtAnyPointOfAnEditedAnswerEndsCleanly) {
  // Editing keys (Esc, Backspace, Ctrl+S, Ctrl+Y, Ctrl+Z, Tab, Ctrl+C,
  // Ctrl+J) at every point.
  const std::string session = "1\n0\n3\n12\x08" "3\n8\x7f" "8\x1b" "8\n0\x13" "1\x19" "0\t\x08\n\x1a\x03\x08\n3\n1\n2\n";
  for (std::size_t length = 0; length <= session.size(); ++length) {
    const DialogueOutcome run = Dialogue(session.substr(0, length));
    SCOPED_TRACE("input cut after " + std::to_string(length) + " bytes");
    ASSERT_EQ(run.end, End::kInputEnded);
    ASSERT_EQ(PlainOutputFault(run.output), "");
  }
}

// --- Extreme values ---------------------------------------------------------

TEST(RobustnessTest, LargestRootIndexListsAtOnceInConstantMemory) {
  // 2147483647 roots of 8: the listing starts at once; it is stopped by the
  // output going away after 1 MiB. The first roots all round to 1.
  struct Case {
    const char* display;
    const char* first_root;
  } cases[] = {
      {"0", " 1"},
      {"1", " 1 + 0i"},
      {"2", " 1[cos(0.000) + sin(0.000)i]"},
      {"3", " 1e^0i"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("display form ") + c.display);
    const testing::HeapPeak heap;
    const DialogueOutcome run = Dialogue(std::string("1\n") + c.display + "\n3\n2147483647\n8\n0\n", 1 << 20);
    const std::size_t peak = heap.Bytes();
    ASSERT_EQ(run.end, End::kOutputGone);
    // The collected output (at most 1 MiB) and the 64 KiB buffer: far from
    // 2^31 roots.
    EXPECT_LT(peak, std::size_t{8} << 20);
    const auto results = Results(run);
    ASSERT_GT(results.size(), 10000u);
    EXPECT_EQ(results[0], "Calculation of 2147483647th roots of Z =  8");
    EXPECT_EQ(results[1], "");
    // Every complete line that was written is the next root.
    for (std::size_t k = 1; k + 2 < results.size(); ++k) {
      ASSERT_EQ(results[k + 1], RootLabel(static_cast<std::int64_t>(k), 2147483647) + c.first_root);
    }
  }
}

/// Every root line of the first result screen read in form: only number
/// texts of the right shape or the special texts; returns the parts.
std::vector<ComplexParts> RootLines(const DialogueOutcome& run, int n, const char* form, int digits) {
  std::vector<ComplexParts> roots;
  const auto results = Results(run);
  if (results.size() < static_cast<std::size_t>(n) + 2) {
    ADD_FAILURE() << "no result screen";
    return roots;
  }
  for (int k = 1; k <= n; ++k) {
    const std::string& line = results[1 + static_cast<std::size_t>(k)];
    const std::string label = RootLabel(k, n);
    ComplexParts parts;
    if (line.rfind(label, 0) != 0) {
      ADD_FAILURE() << "line " << line;
      continue;
    }
    const std::string error = ReadComplexText(line.substr(label.size()), form, digits, '.', &parts);
    if (!error.empty()) ADD_FAILURE() << "line \"" << line << "\": " << error;
    roots.push_back(parts);
  }
  return roots;
}

TEST(RobustnessTest, ExtremeComponentsShowOnlyNumberTextsOrSpecialTexts) {
  const std::string digits254(254, '9');
  const std::string one254 = "1" + std::string(253, '0');
  const std::string tiny = "0." + std::string(250, '0') + "1";
  struct Case {
    const char* name;
    std::string input;  // from the entry form question to the last component
    int n;
    const char* display;
  } cases[] = {
      {"254-digit real part", "1\n0\n3\n2\n" + digits254 + "\n0\n", 2, "standard"},
      {"254-digit negative real part", "1\n1\n3\n3\n-" + digits254.substr(1) + "\n0\n", 3, "Cartesian"},
      {"254-digit imaginary part", "1\n2\n3\n2\n0\n" + one254 + "\n", 2, "polar"},
      {"254-digit parts", "1\n3\n3\n4\n" + digits254 + "\n-" + digits254.substr(1) + "\n", 4, "exponential"},
      {"254-digit modulus", "2\n0\n3\n2\n" + digits254 + "\n1\n", 2, "standard"},
      {"tiny real part", "1\n0\n7\n2\n" + tiny + "\n0\n", 2, "standard"},
      {"tiny imaginary part", "1\n3\n7\n3\n0\n-" + tiny + "\n", 3, "exponential"},
      {"tiny modulus", "3\n1\n7\n2\n" + tiny + "\n1\n", 2, "Cartesian"},
      {"huge angle", "3\n0\n3\n3\n1\n" + one254.substr(0, 251) + "\n", 3, "standard"},
      {"huge negative angle", "2\n2\n0\n5\n2\n-" + one254.substr(0, 251) + "\n", 5, "polar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogueOutcome run = Dialogue(c.input);
    ASSERT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(PlainOutputFault(run.output), "");
    const auto results = Results(run);
    ASSERT_FALSE(results.empty());
    // The header's number in its entry form.
    const char* entry = c.input[0] == '1' ? "standard" : c.input[0] == '2' ? "polar" : "exponential";
    const std::string head = "th roots of Z = ";
    const std::size_t at = results[0].find(head);
    ASSERT_NE(at, std::string::npos);
    const int digits = c.input[4] - '0';
    EXPECT_EQ(ReadComplexText(results[0].substr(at + head.size()), entry, digits, '.', nullptr), "") << results[0];
    RootLines(run, c.n, c.display, digits);
  }
}

TEST(RobustnessTest, ExtremeValuesGiveTheirExactTexts) {
  const std::string tiny = "0." + std::string(250, '0') + "1";
  const std::string huge_angle = "1" + std::string(250, '0');
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> results;  // header, empty line, the root lines
  } cases[] = {
      {"modulus -0 is a zero modulus",
       "2\n2\n3\n2\n-0\n1\n",
       {"Calculation of 2th roots of Z =  0[cos(1.000) + sin(1.000)i]", "",
        "Root 1:  0[cos(0.500) + sin(0.500)i]", "Root 2:  0[cos(3.642) + sin(3.642)i]"}},
      {"modulus -0 in standard form",
       "3\n0\n3\n3\n-0.000\n2\n",
       {"Calculation of 3th roots of Z =  0e^2i", "", "Root 1:  0", "Root 2:  0", "Root 3:  0"}},
      {"a tiny modulus has roots of modulus 0 at 7 digits",
       "2\n2\n7\n2\n" + tiny + "\n1\n",
       {"Calculation of 2th roots of Z =  0[cos(1.0000000) + sin(1.0000000)i]", "",
        "Root 1:  0[cos(0.5000000) + sin(0.5000000)i]", "Root 2:  0[cos(3.6415927) + sin(3.6415927)i]"}},
      {"a tiny real part",
       "1\n1\n7\n2\n" + tiny + "\n0\n",
       {"Calculation of 2th roots of Z =  0", "", "Root 1:  0 + 0i", "Root 2:  0 + 0i"}},
      {"an angle of 1E250 stays as typed",
       "3\n3\n3\n3\n1\n" + huge_angle + "\n",
       {"Calculation of 3th roots of Z =  1e^1E250i", "", "Root 1:  1e^3.33333333333333E249i",
        "Root 2:  1e^3.33333333333333E249i", "Root 3:  1e^3.33333333333333E249i"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogueOutcome run = Dialogue(c.input);
    ASSERT_EQ(run.end, End::kInputEnded);
    auto results = Results(run);
    ASSERT_GE(results.size(), c.results.size());
    results.resize(c.results.size());
    EXPECT_EQ(results, c.results);
  }
}

TEST(RobustnessTest, HugeAnglesGivePointsOnTheCircle) {
  // cos and sin of angles far beyond 2 pi still lie on the unit circle.
  for (const std::string& angle : {"1" + std::string(250, '0'), "-" + std::string(200, '7'), std::string(30, '3')}) {
    SCOPED_TRACE(angle);
    const DialogueOutcome run = Dialogue("3\n1\n5\n7\n1\n" + angle + "\n");
    ASSERT_EQ(run.end, End::kInputEnded);
    for (const ComplexParts& root : RootLines(run, 7, "Cartesian", 5)) {
      const long double a = root.a.Value(), b = root.b.Value();
      EXPECT_LE(std::fabs(a), 1.0L);
      EXPECT_LE(std::fabs(b), 1.0L);
      EXPECT_NEAR(static_cast<double>(a * a + b * b), 1.0, 3e-5) << root.a_text << " " << root.b_text;
    }
  }
}

TEST(RobustnessTest, RefusedRootIndexesAreAskedAgain) {
  for (const char* index : {"1", "0", "-3", "2.0", "", "+5", " 12", "12 ", "0x1F", "$1F", "99999999999", "2147483648",
                            "4294967298", "9223372036854775808", "18446744073709551618"}) {
    const DialogueOutcome run = Dialogue(std::string("1\n0\n3\n") + index + "\n3\n8\n0\n");
    SCOPED_TRACE(std::string("root index \"") + index + "\"");
    EXPECT_EQ(run.end, End::kInputEnded);
    EXPECT_EQ(CountShown(run, prompt::kRoot), 2);
    EXPECT_EQ(CountShown(run, "Calculation of 3th roots of Z =  8\n"), 1);
  }
}

}  // namespace
}  // namespace nthroots
