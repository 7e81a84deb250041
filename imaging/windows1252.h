// Windows-1252 text at the boundary of files that carry 8-bit text (profile
// files). Strings in memory are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qvx {

// Every byte becomes its character; the five bytes 1252 leaves unassigned
// (81, 8D, 8F, 90, 9D) become the C1 controls of the same number, as Windows
// maps them, so that every byte string survives a round trip.
std::string Windows1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 byte, and bytes that are not valid
// UTF-8, become '?'.
std::string Utf8ToWindows1252(std::string_view utf8);

}  // namespace qvx
