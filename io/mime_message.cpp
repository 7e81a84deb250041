/*
 * Builds the mail message text for a compressed picture and writes it to a new file.
 * MimeMessageText lays out the headers, a plain-text part holding MailNoteText, and an image part
 * whose body is the JPEG in base64. The base64 runs 57 bytes per 76-character line, and every line
 * is closed by CR LF through AppendLine or kLineEnd. AttachmentName derives the name used in the
 * subject and the part headers. WriteMimeMessage puts the text into a file named by
 * CreateUniqueFile and removes that file again when writing fails.
 */
#include "io/mime_message.h"

#include <fstream>

#include "io/maker.h"
#include "io/temporary_file.h"

namespace qvx {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 of up to 57 bytes, "=" filling the last group.
void AppendBase64(std::span<const uint8_t> bytes, std::string& out) {
  // Each three bytes form a 24-bit value, read as four 6-bit alphabet indexes, high bits first.
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64Alphabet[v >> 18];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One or two bytes may remain; they are padded with zero bits, and the character groups they
  // cannot fill become "=". One leftover byte gives two characters and "==", and two leftover
  // bytes give three characters and "=".
  const size_t rest = bytes.size() - i;
  if (rest == 0) return;
  const uint32_t v = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
  out += kBase64Alphabet[v >> 18];
  out += kBase64Alphabet[(v >> 12) & 63];
  out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
  out += '=';
}

void AppendLine(std::string& out, std::string_view a, std::string_view b = {},
                std::string_view c = {}) {
  // Nothing is escaped or folded; the parts are joined as given and closed with CR LF.
  out.append(a).append(b).append(c).append(kLineEnd);
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

}  // namespace

std::string MailNoteText() {
  // The note is this fixed text followed by the maker's web site address.
  std::string note = "This e-mail created by Quorvex, ";
  note.append(maker::kWebSite);
  return note;
}

std::string AttachmentName(std::string_view file_name) {
  // Only '/' counts as a folder separator. The name is then cut at its last dot, so
  // "my.holiday.tif" keeps "my.holiday". A name that ends up empty, as for ".png" or a path ending
  // in '/', becomes "TEMP".
  const size_t slash = file_name.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string attachment = name.empty() ? std::string("TEMP") : std::string(name);
  attachment.append(".jpg");
  return attachment;
}

std::string MimeMessageText(std::span<const uint8_t> jpeg, std::string_view attachment_name) {
  std::string separator = "--";
  separator.append(kMimeBoundary);
  std::string out;
  // Reserves room for the headers, one 78-character line (76 plus CR LF) for each full 57 bytes,
  // and one more line for the rest, so the appends below seldom reallocate.
  out.reserve(1024 + jpeg.size() / kBase64LineBytes * (kBase64LineChars + 2) + kBase64LineChars);
  AppendLine(out, "Reply-To: ");
  AppendLine(out, "From: ");
  AppendLine(out, "Subject: ", attachment_name);
  AppendLine(out, "MIME-Version: 1.0");
  AppendLine(out, "X-Priority: 3");
  AppendLine(out, "X-MSMail-Priority: Normal");
  AppendLine(out, "X-Unsent: 1");
  AppendLine(out, "Content-Type: multipart/mixed;");
  AppendLine(out, "\tboundary=", Quoted(kMimeBoundary));
  AppendLine(out, "X-MimeOLE: Produced By Microsoft MimeOLE V4.72.3110.3");
  AppendLine(out, "");
  AppendLine(out, "This is a multi-part message in MIME format.");
  AppendLine(out, "");
  AppendLine(out, separator);
  AppendLine(out, "Content-Type: text/plain");
  AppendLine(out, "Content-Transfer-Encoding: 7bit");
  // The fixed layout requires three empty lines between the part headers and the note.
  for (int i = 0; i < 3; ++i) AppendLine(out, "");
  AppendLine(out, MailNoteText());
  AppendLine(out, "");
  AppendLine(out, separator);
  AppendLine(out, "Content-Type: image/jpeg;");
  AppendLine(out, "\tname=", Quoted(attachment_name));
  AppendLine(out, "Content-Transfer-Encoding: base64");
  AppendLine(out, "Content-Disposition: attachment;");
  AppendLine(out, "\tfilename=", Quoted(attachment_name));
  AppendLine(out, "");
  // Full lines end with a line end; the last, shorter one has none of its
  // own, so an empty line precedes the closing boundary only when the data
  // fills its last line.
  size_t at = 0;
  // For example, 58 bytes give one full 76-character line and a last line of 4 characters. 57
  // bytes give one full line and then an empty line, because the rest is empty and only its line
  // end is added.
  for (; at + kBase64LineBytes <= jpeg.size(); at += kBase64LineBytes) {
    AppendBase64(jpeg.subspan(at, kBase64LineBytes), out);
    out.append(kLineEnd);
  }
  AppendBase64(jpeg.subspan(at), out);
  out.append(kLineEnd);
  // The closing boundary is the separator with "--" appended.
  AppendLine(out, separator, "--");
  return out;
}

std::filesystem::path WriteMimeMessage(std::span<const uint8_t> jpeg, std::string_view extension,
                                       std::string_view attachment_name,
                                       const std::filesystem::path& folder) {
  // Empty data writes nothing and creates no file.
  if (jpeg.empty()) return {};
  std::filesystem::path path;
  try {
    // The path is assigned before anything is written, so the cleanup below knows which file to
    // remove when building the text or writing throws.
    path = CreateUniqueFile(folder, "TLW", extension);
    const std::string text = MimeMessageText(jpeg, attachment_name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // The check comes after close, so an error while flushing also counts as failure.
    if (file) return path;
  } catch (const std::exception&) {
  }
  // This is reached on any failure, whether an exception or a stream in a failed state. A path
  // that was never created stays empty, and nothing is removed.
  if (!path.empty()) {
    std::error_code ignored;
    // The error_code overload does not throw, so a failed removal still ends in an empty return.
    std::filesystem::remove(path, ignored);
  }
  return {};
}

}  // namespace qvx
