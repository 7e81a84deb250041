/*
 * Tests the ICC segment round trip and the description reader, using profiles from
 * MakeTestIccProfile, called with a description, a size and a version-4 flag. Splitting is checked
 * against the header rules, and assembly against each way segments can fail to form one profile.
 * Description reading is checked against tables, tags and strings that point past the profile.
 */
#include "engine/icc_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/test_icc_profiles.h"

namespace qvx {
namespace {

using testing::IccSegment;
using testing::MakeTestIccProfile;

// The views refer into `segments`, which must outlive them.
std::vector<std::string_view> Views(const std::vector<std::string>& segments) {
  return {segments.begin(), segments.end()};
}

TEST(IccProfileTest, SplitsIntoFullSegmentsThatPutTogetherAgainInAnyOrder) {
  // One short piece, exactly one full piece, one byte over (two segments, the second 1 byte long)
  // and a 5-byte tail after three full pieces (four segments).
  for (size_t size :
       {size_t{200}, kMaxIccPieceBytes, kMaxIccPieceBytes + 1, 3 * kMaxIccPieceBytes + 5}) {
    const std::string profile = MakeTestIccProfile("Display P3", size);
    std::vector<std::string> segments = SplitIccProfile(profile);
    const size_t count = (size + kMaxIccPieceBytes - 1) / kMaxIccPieceBytes;
    ASSERT_EQ(segments.size(), count) << size;
    for (size_t i = 0; i < count; ++i) {
      const std::string& s = segments[i];
      EXPECT_EQ(s.substr(0, 12), kIccSegmentSignature);
      EXPECT_EQ(static_cast<uint8_t>(s[12]), i + 1);
      EXPECT_EQ(static_cast<uint8_t>(s[13]), count);
      // Every piece but the last is full; no segment exceeds a marker's room.
      if (i + 1 < count) {
        EXPECT_EQ(s.size(), kIccSegmentHeaderBytes + kMaxIccPieceBytes);
      }
      // The 2 added bytes are the marker's own length field.
      EXPECT_LE(s.size() + 2, 65535u);
    }
    EXPECT_EQ(AssembleIccProfile(Views(segments)), profile) << size;
    // Reversed order must assemble the same, since pieces are placed by sequence number.
    std::reverse(segments.begin(), segments.end());
    EXPECT_EQ(AssembleIccProfile(Views(segments)), profile) << size << " reversed";
  }
}

TEST(IccProfileTest, ProfilesNoJpegCanHoldAreNotSplit) {
  EXPECT_TRUE(SplitIccProfile("").empty());
  // 255 full pieces plus one byte would need a 256th segment; one byte less fills exactly 255.
  const std::string huge(kMaxIccSegments * kMaxIccPieceBytes + 1, 'x');
  EXPECT_TRUE(SplitIccProfile(huge).empty());
  EXPECT_EQ(SplitIccProfile(std::string_view(huge).substr(1)).size(), kMaxIccSegments);
}

TEST(IccProfileTest, SegmentsThatMakeNoWholeProfileAreRefused) {
  struct Case {
    const char* why;
    std::vector<std::string> segments;
  } cases[] = {
      {"none", {}},
      {"header cut short", {std::string("ICC_PROFILE\0\1", 13)}},
      {"not an ICC segment", {"FPXR" + std::string(20, '\0')}},
      {"count 0", {IccSegment(1, 0, "abc")}},
      {"sequence 0", {IccSegment(0, 1, "abc")}},
      {"sequence above the count", {IccSegment(2, 1, "abc")}},
      {"a piece missing", {IccSegment(1, 3, "abc"), IccSegment(3, 3, "ghi")}},
      {"a piece twice", {IccSegment(1, 2, "abc"), IccSegment(1, 2, "abc")}},
      {"counts disagree", {IccSegment(1, 2, "abc"), IccSegment(2, 3, "def")}},
      {"nothing in the pieces", {IccSegment(1, 2, ""), IccSegment(2, 2, "")}},
  };
  // Each case breaks one rule; the check after the loop shows that a valid pair in reverse file
  // order still assembles.
  for (const Case& c : cases)
    EXPECT_EQ(AssembleIccProfile(Views(c.segments)), std::nullopt) << c.why;
  EXPECT_EQ(AssembleIccProfile(Views({IccSegment(2, 2, "def"), IccSegment(1, 2, "abc")})),
            "abcdef");
}

TEST(IccProfileTest, TellsSrgbByTheDescriptionOfVersion2And4Profiles) {
  struct Case {
    std::string description;
    bool v4;
    bool srgb;
  } cases[] = {
      {"sRGB IEC61966-2.1", false, true},
      {"sRGB built-in", true, true},
      {"Adobe RGB (1998)", false, false},
      {"Display P3", true, false},
      {"SRGB in capitals is another name", false, false},
  };
  for (const Case& c : cases) {
    const std::string profile = MakeTestIccProfile(c.description, 400, c.v4);
    // The description reads back unchanged from both the version 2 ASCII tag and the version 4
    // UTF-16 record.
    EXPECT_EQ(IccProfileDescription(profile), c.description);
    EXPECT_EQ(IsSrgbIccProfile(profile), c.srgb) << c.description;
  }
}

TEST(IccProfileTest, DescriptionsOutsideTheProfileReadAsNone) {
  const std::string good = MakeTestIccProfile("sRGB", 400);
  std::string past_end = good;
  // 136 is the offset field of the first tag-table entry, which starts at 132.
  testing::PutU32BE(past_end, 136, 390);  // the tag would run past the end
  std::string many_tags = good;
  testing::PutU32BE(many_tags, 128, 0xFFFFFFFF);
  std::string long_text = good;
  // The tag starts at 144 in these profiles, so 144 + 8 is its ASCII length and 144 + 24 the first
  // mluc record's string offset.
  testing::PutU32BE(long_text, 144 + 8, 0xFFFFFFFF);
  std::string mluc = MakeTestIccProfile("sRGB", 400, true);
  testing::PutU32BE(mluc, 144 + 24, 0x7FFFFFF0);  // the string's offset
  // 140 bytes hold the tag count but no whole 12-byte entry.
  EXPECT_EQ(IccProfileDescription(good.substr(0, 140)), "");
  EXPECT_EQ(IccProfileDescription(past_end), "");
  // The huge count is bounded by the entries that fit, so the tag is still found.
  EXPECT_EQ(IccProfileDescription(many_tags), "sRGB");
  EXPECT_EQ(IccProfileDescription(long_text), "sRGB");  // cut at the tag's end and its NUL
  EXPECT_EQ(IccProfileDescription(mluc), "");
  EXPECT_EQ(IccProfileDescription(""), "");
}

}  // namespace
}  // namespace qvx
