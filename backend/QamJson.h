#pragma once
// QamJson: how the game-API clients write request records and read reply records (the engine's JSON for plain
// records: a key the reply lacks, a null or a wrong-typed value leaves the field at its default, none for optional
// fields; unknown keys are ignored).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/Json.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

class QamJson {
 public:
  /// What reading a reply gives: a record; no record (an empty body or the document "null"); or the reader's error
  /// message (text that is not one JSON object).
  template <class T>
  struct Parsed {
    std::optional<T> record;
    std::optional<std::string> error;
  };

  template <class T>
  static std::string Write(const T& record) {
    return engine::ToJson(record);
  }

  template <class T>
  static Parsed<T> Read(std::string_view text) {
    Parsed<T> out;
    const std::string trimmed = engine::Trim(text);
    if (trimmed.empty() || trimmed == "null") return out;
    T record{};
    std::string error;
    if (engine::TryFromJson(trimmed, record, &error)) {
      out.record = std::move(record);
    } else {
      out.error = std::move(error);
    }
    return out;
  }

  /// The rows of a table reply (one bare JSON array of records), or none when the text is not such an array.
  template <class T>
  static std::optional<std::vector<T>> ReadRows(std::string_view text) {
    try {
      return engine::ArrayFromJson<T>(text);
    } catch (const engine::JsonError&) {
      return std::nullopt;
    }
  }

  QamJson() = delete;
};

}  // namespace Zor::Backend
