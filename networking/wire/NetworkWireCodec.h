#pragma once
// NetworkWireCodec: the text forms of the relay's envelope and records, shared by the client transport and the match
// relay. Records are JSON objects with every field in declaration order; the envelope carries the record's JSON text
// as a JSON string. Decode is the client's lenient read (a missing or wrong-typed field keeps its default, unknown
// keys are ignored); DecodeStrict is the relay's (a wrong-typed, null or non-finite value refuses the record).
// The appearance's loadout items keep none apart from the empty text: none is written as JSON null and read back
// from it (the plain record writer would write "").
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/net/Json.h"
#include "networking/NetworkAppearanceEvent.h"
#include "networking/NetworkEnvelope.h"

namespace Zor::Networking {

class NetworkWireCodec {
 public:
  /// Largest envelope a client sends, in UTF-8 bytes.
  static constexpr std::size_t kMaxOutgoingEnvelopeBytes = 12288;
  /// Largest message a client accepts, in bytes.
  static constexpr std::size_t kMaxIncomingMessageBytes = 65536;

  /// The record's JSON text.
  template <class Record>
  static std::string Encode(const Record& record) {
    return engine::ToJson(record);
  }
  static std::string Encode(const NetworkAppearanceEvent& appearance);
  /// Appends the record's JSON text (as Encode writes it) to `out`.
  template <class Record>
  static void EncodeInto(std::string& out, const Record& record) {
    engine::AppendJson(out, record);
  }

  /// Lenient read into a default record; false (out untouched) when the text is not a JSON object.
  template <class Record>
  static bool Decode(std::string_view text, Record& out) {
    return engine::TryFromJson(text, out);
  }
  static bool Decode(std::string_view text, NetworkAppearanceEvent& out);

  /// Strict read; false (out untouched, `error` set when given) for malformed text or a refused value.
  template <class Record>
  static bool DecodeStrict(std::string_view text, Record& out, std::string* error = nullptr) {
    return engine::TryFromJsonStrict(text, out, error);
  }
  static bool DecodeStrict(std::string_view text, NetworkAppearanceEvent& out, std::string* error = nullptr);
  /// DecodeStrict of an envelope into one the caller keeps from message to message (its buffers reused); after a
  /// false, `out` holds nothing of use.
  static bool DecodeEnvelopeStrict(std::string_view text, NetworkEnvelope& out);

  /// DecodeEnvelopeStrict that leaves the payload as it stands in the text: `payload` views its string's contents
  /// in `text`, escapes not decoded (read with DecodeStrictEscaped). Refuses what DecodeEnvelopeStrict refuses.
  static bool DecodeEnvelopeStrictEscaped(std::string_view text, std::string& type, std::string_view& payload);
  /// DecodeStrict of the record text an escaped payload holds, read in place where it can be; `scratch` is the
  /// caller's, kept for reuse. The same answer as DecodeStrict of the decoded payload.
  template <class Record>
  static bool DecodeStrictEscaped(std::string_view escaped, Record& out, std::string& scratch) {
    return engine::TryFromJsonStrictEscaped(escaped, out, scratch);
  }
  static bool DecodeStrictEscaped(std::string_view escaped, NetworkAppearanceEvent& out, std::string& scratch);
  /// DecodeStrictEscaped into a record the caller keeps from message to message (its buffers reused); after a false,
  /// `record` holds nothing of use.
  template <class Record>
  static bool DecodeStrictEscapedReusing(std::string_view escaped, Record& record, std::string& scratch) {
    static_assert(!std::is_same_v<Record, NetworkAppearanceEvent>, "the appearance's text has its own reader");
    return engine::TryFromJsonStrictEscapedReusing(escaped, record, scratch);
  }

  /// {"type":...,"payload":...} with the payload escaped into a string.
  static std::string EncodeEnvelope(std::string_view type, std::string_view payload);
  /// An envelope's text up to its payload's escaped contents, and what follows them.
  static void AppendEnvelopeHead(std::string& out, std::string_view type);
  static constexpr std::string_view kEnvelopeTail = "\"}";
  /// The envelope of a record: EncodeEnvelope(type, Encode(record)).
  template <class Record>
  static std::string EncodeMessage(std::string_view type, const Record& record) {
    return EncodeEnvelope(type, Encode(record));
  }
  /// The same message, with the record's text written into `scratch` (the caller's, kept for reuse) on the way.
  template <class Record>
  static std::string EncodeMessage(std::string_view type, const Record& record, std::string& scratch) {
    scratch.clear();
    EncodeInto(scratch, record);
    return EncodeEnvelope(type, scratch);
  }
  /// The same message, the record written straight into it already escaped (not for the appearance, whose text
  /// has its own writer).
  template <class Record>
  static std::string EncodeMessageDirect(std::string_view type, const Record& record) {
    std::string out;
    out.reserve(512);
    AppendEnvelopeHead(out, type);
    AppendEscapedInto(out, record);
    out += kEnvelopeTail;
    return out;
  }
  /// Appends the record's JSON text (as Encode writes it) escaped for a string's contents, in one pass (not for the
  /// appearance).
  template <class Record>
  static void AppendEscapedInto(std::string& out, const Record& record) {
    static_assert(!std::is_same_v<Record, NetworkAppearanceEvent>, "the appearance's text has its own writer");
    engine::AppendJsonEscaped(out, record);
  }

  /// The text with JSON string escapes (quotes, backslashes, control and non-ASCII characters), for log lines that
  /// carry ids from the wire.
  static std::string EscapeForLog(std::string_view text);

  NetworkWireCodec() = delete;
};

}  // namespace Zor::Networking
