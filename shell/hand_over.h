// The message a second start sends to the running instance: the command
// line's entries, each followed by "\r\n", behind a short header that says
// what it is and how long it is. Small, so that a toolkit-free format can
// take its place.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace qvx {

// The receiving side reads at most this many characters of names.
inline constexpr int kMaxHandOverChars = 64000;

QByteArray EncodeHandOver(const QStringList& entries);

// How many bytes the complete message starting with `data` has; none while
// the header is incomplete. A header that is not ours, or a length beyond
// the limit, gives 0: the message is malformed.
std::optional<qsizetype> HandOverMessageSize(const QByteArray& data);

// The entries of a complete message; none when it is malformed.
std::optional<QStringList> DecodeHandOver(const QByteArray& message);

}  // namespace qvx
