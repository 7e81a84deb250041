/*
 * Checks the code page conversion both ways: a byte-for-byte round trip, sample characters, and
 * '?' for each unmappable character and for each byte of a rejected sequence.
 */
#include "imaging/windows1252.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(Windows1252Test, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Windows1252ToUtf8(all);
  EXPECT_EQ(Utf8ToWindows1252(utf8), all);
}

TEST(Windows1252Test, MapsTheCharactersOfTheCodePage) {
  EXPECT_EQ(Windows1252ToUtf8("caf\xE9 \x80 \x9F"), "café € Ÿ");
  // \x65 is a plain 'e' written as an escape, since a literal e after \xDF would be read as one
  // more hex digit of it.
  EXPECT_EQ(Utf8ToWindows1252("Grüße – „ok“"), "Gr\xFC\xDF\x65 \x96 \x84ok\x93");
}

TEST(Windows1252Test, UnmappableAndInvalidBecomeQuestionMarks) {
  struct Case {
    std::string utf8, expected;
  };
  for (const Case& c : {
           Case{"日本", "??"},               // no 1252 byte
           Case{"\xF0\x9F\x98\x80!", "?!"},  // outside the BMP
           Case{"\xC2\x85", "?"},            // a C1 control that 1252 does not keep
           Case{"a\xC3", "a?"},              // truncated sequence
           Case{"\xC0\xAF", "??"},           // overlong '/'
           Case{"\xED\xA0\x80", "???"},      // surrogate
           Case{"\xFF\x80x", "??x"},         // stray bytes
       })
    EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected) << c.utf8;
}

}  // namespace
}  // namespace qvx
