/*
 * Bridges Qt types and the standard strings used for decoding replies, keeping an absent text
 * absent.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace zanvi {

inline std::optional<QString> toQString(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  return QString::fromStdString(*text);
}

// The view copies nothing, so `bytes` must outlive it and stay unchanged.
inline std::string_view bytesView(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace zanvi
