/*
 * Checks the lookup from a character to its US keyboard key, and the key events and Ctrl codes
 * that go with it. The first test rebuilds the expected answer for each byte value from a
 * hand-written table and compares it with UsKeyOf. The others probe CharKey with single characters
 * and CtrlCharOf over the whole ASCII range. Scan code 0 stands for "no key" throughout, so
 * characters without a key are tested as well.
 */
#include "console/keys/us_keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace nthroots {
namespace {

// The US PC keyboard's printable keys: set-1 scan code, character, the
// character with Shift.
struct DocumentedKey {
  int scan;
  char plain;
  char shifted;
};

const DocumentedKey kKeys[] = {
    {2, '1', '!'},   {3, '2', '@'},   {4, '3', '#'},   {5, '4', '$'},   {6, '5', '%'},  {7, '6', '^'},
    {8, '7', '&'},   {9, '8', '*'},   {10, '9', '('},  {11, '0', ')'},  {12, '-', '_'}, {13, '=', '+'},
    {16, 'q', 'Q'},  {17, 'w', 'W'},  {18, 'e', 'E'},  {19, 'r', 'R'},  {20, 't', 'T'}, {21, 'y', 'Y'},
    {22, 'u', 'U'},  {23, 'i', 'I'},  {24, 'o', 'O'},  {25, 'p', 'P'},  {26, '[', '{'}, {27, ']', '}'},
    {30, 'a', 'A'},  {31, 's', 'S'},  {32, 'd', 'D'},  {33, 'f', 'F'},  {34, 'g', 'G'}, {35, 'h', 'H'},
    {36, 'j', 'J'},  {37, 'k', 'K'},  {38, 'l', 'L'},  {39, ';', ':'},  {40, '\'', '"'}, {41, '`', '~'},
    {43, '\\', '|'}, {44, 'z', 'Z'},  {45, 'x', 'X'},  {46, 'c', 'C'},  {47, 'v', 'V'}, {48, 'b', 'B'},
    {49, 'n', 'N'},  {50, 'm', 'M'},  {51, ',', '<'},  {52, '.', '>'},  {53, '/', '?'},
};

TEST(UsKeyboard, EveryPrintableCharacterHasItsKey) {
  int found = 0;
  for (char32_t c = 0; c < 256; ++c) {
    const UsKey got = UsKeyOf(c);
    const std::string what = "character " + std::to_string(static_cast<unsigned>(c));
    // Stays at its default, with scan 0, for a character on no key, such as a control byte or 128
    // to 255.
    UsKey want;
    if (c == U' ') want = {57, false, ' '};
    for (const DocumentedKey& k : kKeys) {
      if (static_cast<unsigned char>(k.plain) == c) want = {static_cast<std::uint8_t>(k.scan), false, k.shifted};
      // A character that already needs Shift expects 0 as its shifted one: 'a' wants {30, false,
      // 'A'}, but 'A' wants {30, true, 0}.
      if (static_cast<unsigned char>(k.shifted) == c) want = {static_cast<std::uint8_t>(k.scan), true, 0};
    }
    if (want.scan != 0) ++found;
    EXPECT_EQ(got.scan, want.scan) << what;
    EXPECT_EQ(got.shift, want.shift) << what;
    EXPECT_EQ(got.shifted, want.shifted) << what;
  }
  // The table's 47 keys give two characters each, and the space adds one: 2 * 47 + 1 = 95.
  EXPECT_EQ(found, 95);  // all of 32 to 126
  EXPECT_EQ(UsKeyOf(U'\u20AC').scan, 0);
}

TEST(UsKeyboard, CharacterKeysCarryTheirByteAndKey) {
  const KeyEvent a = CharKey(U'a');
  EXPECT_EQ(a.scan, 30);
  EXPECT_EQ(a.ch, 'a');
  EXPECT_FALSE(a.shift);
  const KeyEvent question = CharKey(U'?');
  EXPECT_EQ(question.scan, 53);
  EXPECT_TRUE(question.shift);
  const KeyEvent euro = CharKey(U'\u20AC');  // byte 128 in the single-byte set, no US key
  EXPECT_EQ(euro.scan, 0);
  EXPECT_EQ(euro.ch, 128);
}

TEST(UsKeyboard, CtrlGivesControlBytesForLettersAndFivePunctuationKeys) {
  for (char32_t c = 0; c < 128; ++c) {
    // 0 means that Ctrl gives no character. The keys count by their unshifted character, so '6'
    // wants 30 while '^' on the same key wants 0.
    int want = 0;
    if (c >= U'a' && c <= U'z') want = static_cast<int>(c - U'a') + 1;
    if (c >= U'A' && c <= U'Z') want = static_cast<int>(c - U'A') + 1;
    if (c == U'[') want = 27;
    if (c == U'\\') want = 28;
    if (c == U']') want = 29;
    if (c == U'6') want = 30;
    if (c == U'-') want = 31;
    if (c == U' ') want = 32;
    EXPECT_EQ(CtrlCharOf(c), want) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace nthroots
