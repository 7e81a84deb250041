// ICC colour profiles carried by JPEG files. A profile travels in APP2
// segments (ICC.1:2010, Annex B.4): each segment's data is "ICC_PROFILE\0",
// its sequence number (from 1), the number of segments, then the next piece
// of the profile. A profile larger than one segment can hold is split over
// several, so reading reassembles the pieces and writing splits them again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// The identifier that opens an APP2 segment holding an ICC profile piece.
inline constexpr std::string_view kIccSegmentSignature{"ICC_PROFILE\0", 12};
// The identifier, the sequence number and the segment count.
inline constexpr size_t kIccSegmentHeaderBytes = kIccSegmentSignature.size() + 2;
// A marker segment holds at most 65,535 bytes counting its own two length
// bytes, which leaves this much of the profile per segment.
inline constexpr size_t kMaxIccPieceBytes = 65535 - 2 - kIccSegmentHeaderBytes;
// Sequence numbers and the count are single bytes.
inline constexpr size_t kMaxIccSegments = 255;

// The warning for a JPEG source whose ICC segments make no whole profile.
inline constexpr std::string_view kDamagedIccProfile =
    "The ICC profile's segments do not fit together; the profile was dropped";

// True when an APP2 segment's data start with the ICC identifier.
bool IsIccSegment(std::string_view app2_data);

// The profile the ICC segments `segments` (their data, in file order) make
// up, ordered by their sequence numbers. Nullopt when there are none, or when
// they do not make one whole profile: a segment too short for its header, a
// count of 0 or counts that disagree, a sequence number of 0, above the
// count or given twice, a missing piece, or an empty profile.
std::optional<std::string> AssembleIccProfile(const std::vector<std::string_view>& segments);

// The APP2 segment data that carry `profile`: the pieces in order, each at
// most kMaxIccPieceBytes long, behind the identifier, its sequence number
// and the count. Empty for an empty profile or one too large for 255
// segments (about 16 MB), which cannot be written into a JPEG file.
std::vector<std::string> SplitIccProfile(std::string_view profile);

// The profile's description (its 'desc' tag, ICC.1 clause 9.2.41): the
// ASCII text of a version 2 textDescriptionType, or the first record of a
// version 4 multiLocalizedUnicodeType as UTF-8. Empty when the profile has
// no such tag or the tag does not fit inside the profile.
std::string IccProfileDescription(std::string_view profile);

// True when the profile describes sRGB, told by its description containing
// "sRGB" (as the profiles of IEC 61966-2-1 and those that operating systems
// and cameras ship are named). Dropping such a profile changes nothing for a
// viewer, which assumes sRGB for a file without one.
bool IsSrgbIccProfile(std::string_view profile);

// The colour space the profile's colours are in (header bytes 16..19, such
// as "RGB", "GRAY" or "CMYK"), without the padding spaces. Empty when the
// profile is too short or the field holds no signature (zero bytes).
std::string IccColourSpace(std::string_view profile);

// The colour space of a result's colours as a profile names it: "GRAY" for
// a gray scale result, "RGB" for a colour one (its YCbCr is decoded to RGB).
std::string_view OutputColourSpace(bool grayscale);

// True when `profile` may describe a result of that kind: it names the
// output's colour space or none. A CMYK profile on an RGB result would make
// a viewer read the colours as inks.
bool IccProfileFitsOutput(std::string_view profile, bool grayscale);

}  // namespace qvx
