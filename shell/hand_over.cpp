/*
 * Frames a list of entries as one message: four magic bytes, a 32-bit big-endian body length, then
 * the UTF-8 body with each entry followed by CR LF. A reader that collects bytes calls
 * HandOverMessageSize until it knows the full length. DecodeHandOver then checks the message and
 * splits it, dropping empty lines.
 */
#include "shell/hand_over.h"

#include <QStringDecoder>
#include <QtEndian>

namespace qvx {
namespace {

constexpr char kMagic[4] = {'Q', 'V', 'X', '1'};
constexpr qsizetype kHeaderSize = 8;  // the magic and a 32-bit big-endian body length
// UTF-8 takes at most 4 bytes per character; the line ends count as well.
constexpr qsizetype kMaxBodyBytes = qsizetype{kMaxHandOverChars} * 4;

}  // namespace

QByteArray EncodeHandOver(const QStringList& entries) {
  QByteArray body;
  for (const QString& entry : entries) body += entry.toUtf8() + "\r\n";
  QByteArray message(kMagic, 4);
  char length[4];
  qToBigEndian(static_cast<quint32>(body.size()), length);
  message.append(length, 4);
  return message + body;
}

std::optional<qsizetype> HandOverMessageSize(const QByteArray& data) {
  if (data.size() < kHeaderSize) return std::nullopt;
  if (!data.startsWith(QByteArray(kMagic, 4))) return 0;
  quint32 length = qFromBigEndian<quint32>(data.constData() + 4);
  // The limit is 64000 × 4 = 256000 bytes.
  if (length > kMaxBodyBytes) return 0;
  return kHeaderSize + static_cast<qsizetype>(length);
}

std::optional<QStringList> DecodeHandOver(const QByteArray& message) {
  std::optional<qsizetype> size = HandOverMessageSize(message);
  // Rejects an incomplete header, a malformed one, and any bytes past the stated length.
  if (!size || *size == 0 || *size != message.size()) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(message.mid(kHeaderSize));
  // The character limit can only be checked once the bytes are decoded.
  if (utf8.hasError() || text.size() > kMaxHandOverChars) return std::nullopt;
  QStringList entries;
  for (const QString& line : text.split(QStringLiteral("\r\n"))) {
    if (!line.isEmpty()) entries.append(line);
  }
  return entries;
}

}  // namespace qvx
