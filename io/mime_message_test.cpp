/*
 * Tests the mail message at three levels. The whole text is compared byte for byte for a 4-byte
 * attachment. The base64 body is checked at the sizes where the way it ends changes. The file
 * written by WriteMimeMessage is checked for its name, folder and content. Lines splits the text
 * at CR LF and also checks that nothing follows the last line end, so every case also proves the
 * text ends with one.
 */
#include "io/mime_message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/files.h"

namespace qvx {
namespace {

std::vector<uint8_t> Bytes(size_t count) {
  std::vector<uint8_t> v(count);
  // i * 7 + 3 wraps modulo 256, giving varied byte values so the base64 is not a run of one
  // character.
  for (size_t i = 0; i < count; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// The lines of `text` split at CR LF; the text must end in one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Each line end found starts the next search two characters on. Text after the last CR LF is
  // left out of the result and caught by the check below.
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "text after the last line end";
  return lines;
}

TEST(MimeMessage, IsLaidOutByteForByte) {
  const std::vector<uint8_t> jpeg = {'M', 'a', 'n', '!'};
  const std::string expected =
      "Reply-To: \r\n"
      "From: \r\n"
      "Subject: photo.jpg\r\n"
      "MIME-Version: 1.0\r\n"
      "X-Priority: 3\r\n"
      "X-MSMail-Priority: Normal\r\n"
      "X-Unsent: 1\r\n"
      "Content-Type: multipart/mixed;\r\n"
      "\tboundary=\"----=_NextPart_000_0006_01C045C1.B174CB40\"\r\n"
      "X-MimeOLE: Produced By Microsoft MimeOLE V4.72.3110.3\r\n"
      "\r\n"
      "This is a multi-part message in MIME format.\r\n"
      "\r\n"
      "------=_NextPart_000_0006_01C045C1.B174CB40\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "\r\n\r\n\r\n"
      "This e-mail created by Quorvex, https://www.quorvex.example/\r\n"
      "\r\n"
      "------=_NextPart_000_0006_01C045C1.B174CB40\r\n"
      "Content-Type: image/jpeg;\r\n"
      "\tname=\"photo.jpg\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment;\r\n"
      "\tfilename=\"photo.jpg\"\r\n"
      "\r\n"
      "TWFuIQ==\r\n"
      "------=_NextPart_000_0006_01C045C1.B174CB40--\r\n";
  // The 4 bytes make one full group, "TWFu", and one leftover byte, which gives "IQ==". The
  // closing boundary follows directly because that last line is not full.
  EXPECT_EQ(MimeMessageText(jpeg, "photo.jpg"), expected);
}

// How the base64 part ends for data that fills its last line, that does
// not, and that fills exactly one read chunk of 192 lines.
TEST(MimeMessage, Base64LinesAndTheClosingBoundary) {
  struct Case {
    size_t bytes;
    size_t full_lines;
    size_t last_line_chars;  // 0: an empty line before the boundary
  };
  // Each case gives the count of full lines and the length of the line after them. 56 bytes are 18
  // groups plus 2 bytes, which is 72 + 4 = 76 characters yet not a full 57-byte line. 57 bytes
  // fill one line and leave an empty last line. 10944 is 192 x 57.
  for (const Case c : {Case{1, 0, 4}, Case{56, 0, 76}, Case{57, 1, 0}, Case{58, 1, 4},
                       Case{10944, 192, 0}, Case{10945, 192, 4}, Case{3 * 57 + 2, 3, 4}}) {
    SCOPED_TRACE(c.bytes);
    const std::vector<std::string> lines = Lines(MimeMessageText(Bytes(c.bytes), "a.jpg"));
    // The 28 header lines run from the message headers, through the text part with its note, to
    // the image part's headers and the empty line before the data.
    constexpr size_t kHeaderLines = 28;
    // Besides the header lines and the full lines, there are two more: the last base64 line,
    // possibly empty, and the closing boundary.
    ASSERT_EQ(lines.size(), kHeaderLines + c.full_lines + 2);
    for (size_t i = 0; i < c.full_lines; ++i) EXPECT_EQ(lines[kHeaderLines + i].size(), 76u);
    EXPECT_EQ(lines[kHeaderLines + c.full_lines].size(), c.last_line_chars);
    EXPECT_EQ(lines.back(), "------=_NextPart_000_0006_01C045C1.B174CB40--");
  }
  // The base64 text itself, against a known vector spread over two lines.
  std::vector<uint8_t> data(57, 0);
  data.push_back(0xFF);
  const std::vector<std::string> lines = Lines(MimeMessageText(data, "a.jpg"));
  // 57 zero bytes encode to 76 'A's. The single 0xFF left over is 0xFF0000 as a group, which gives
  // indexes 63 and 48, so "/w==".
  EXPECT_EQ(lines[28], std::string(76, 'A'));
  EXPECT_EQ(lines[29], "/w==");
}

TEST(MimeMessage, AttachmentName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/photo.png", "photo.jpg"},
      {"photo.jpeg", "photo.jpg"},
      {"NoName3", "NoName3.jpg"},
      {"/pics.d/scan", "scan.jpg"},
      {"/a/my.holiday.tif", "my.holiday.jpg"},
      {"/a/.png", "TEMP.jpg"},
      {"", "TEMP.jpg"},
      {"/a/b/", "TEMP.jpg"},
  };
  // Only the last '/' separates the folder, so a dot in a folder name ("pics.d") is never taken as
  // an extension, and only the last dot of the name is cut.
  for (const auto& [file, name] : cases) EXPECT_EQ(AttachmentName(file), name) << file;
}

TEST(MimeMessage, WritesAUniqueFileOrNothing) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "mime_message_test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> jpeg = Bytes(100);
  // Two writes into the same folder must both succeed under different names, each keeping the
  // extension it was given.
  const std::filesystem::path first = WriteMimeMessage(jpeg, ".eml", "x.jpg", folder);
  const std::filesystem::path second = WriteMimeMessage(jpeg, ".msg", "x.jpg", folder);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.parent_path(), folder);
  EXPECT_EQ(first.extension(), ".eml");
  EXPECT_EQ(second.extension(), ".msg");
  EXPECT_TRUE(first.filename().string().starts_with("TLW"));
  const std::vector<uint8_t> written = ReadWholeFile(first);
  // The file must hold exactly MimeMessageText, so the binary write must not convert line ends.
  EXPECT_EQ(std::string(written.begin(), written.end()), MimeMessageText(jpeg, "x.jpg"));
  // No data, or a folder that cannot take the file: no file and no path.
  EXPECT_TRUE(WriteMimeMessage({}, ".eml", "x.jpg", folder).empty());
  // A folder that does not exist makes the write fail, which must return an empty path.
  EXPECT_TRUE(WriteMimeMessage(jpeg, ".eml", "x.jpg", folder / "missing").empty());
  // Exactly two files must remain, which shows that the call with no data created none.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qvx
