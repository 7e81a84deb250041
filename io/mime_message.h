// The compressed picture as a ready-to-send mail message: a MIME file with
// a short note and the JPEG as a base64 attachment, which the desktop's mail
// program opens as an unsent message. The layout is fixed byte for byte
// (line ends CR LF, base64 lines of 76 characters) because mail programs
// and users' scripts read these files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qvx {

inline constexpr std::string_view kMimeBoundary = "----=_NextPart_000_0006_01C045C1.B174CB40";
// Bytes per base64 line, and the base64 characters they give.
inline constexpr size_t kBase64LineBytes = 57;
inline constexpr size_t kBase64LineChars = 76;

// The note that goes with a mailed picture.
std::string MailNoteText();

// The name a mailed picture carries: the file name without its folder, its
// extension replaced by ".jpg"; "TEMP.jpg" when no name would remain.
std::string AttachmentName(std::string_view file_name);

// The whole message for `jpeg` (not empty) attached as `attachment_name`.
std::string MimeMessageText(std::span<const uint8_t> jpeg, std::string_view attachment_name);

// Writes the message into a new file "TLW<number><extension>" in `folder`
// and returns its path; empty when `jpeg` is empty or the file cannot be
// written (a half-written file is removed).
std::filesystem::path WriteMimeMessage(std::span<const uint8_t> jpeg, std::string_view extension,
                                       std::string_view attachment_name,
                                       const std::filesystem::path& folder);

}  // namespace qvx
