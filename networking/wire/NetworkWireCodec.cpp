/*
 * Reads and writes the JSON of the appearance record by hand, and wraps record texts in the
 * relay's two-string envelope. Lenient and strict reads share one set of templates, where the
 * Strict flag decides whether an odd value is skipped or refused. A refusal travels as a JsonError
 * from the reader up to the public functions, which turn it into false. The envelope can be read
 * with its payload decoded or left escaped as a view, and the escaped form is then passed to
 * DecodeStrictEscaped.
 */
#include "networking/wire/NetworkWireCodec.h"

#include <optional>
#include <utility>

namespace Zor::Networking {

namespace {

using Presentation::CosmeticLoadout;

/// Reads one loadout item: a string, or null for none; any other value is skipped (lenient) or refused (strict).
template <bool Strict>
void ReadItem(engine::JsonReader& r, std::optional<std::string>& item) {
  switch (r.Peek()) {
    case engine::JsonKind::String:
      item = r.ReadString();
      return;
    case engine::JsonKind::Null:
      r.ReadNull();
      item.reset();
      return;
    default:
      // Fail throws, so a strict read never reaches the Skip below; a lenient read steps over the
      // value and leaves the item as it was.
      if constexpr (Strict) r.Fail("a loadout item must be a string or null");
      r.Skip();
  }
}

/// Reads the loadout (positioned at its value): null or an object of the six items; a missing item keeps the new
/// loadout's default.
template <bool Strict>
void ReadLoadout(engine::JsonReader& r, std::optional<CosmeticLoadout>& loadout) {
  const engine::JsonKind kind = r.Peek();
  if (kind == engine::JsonKind::Null) {
    r.ReadNull();
    loadout.reset();
    return;
  }
  if (kind != engine::JsonKind::Object) {
    if constexpr (Strict) r.Fail("the loadout must be an object or null");
    r.Skip();
    return;
  }
  // Starts from the default items and replaces the whole loadout at the end, so a second "loadout"
  // key in the same record does not merge with the first.
  CosmeticLoadout value;
  r.BeginObject();
  std::string_view key;
  for (bool first = true; r.NextMember(key, first);) {
    bool matched = false;
    value.VisitFields([&](const char* name, std::optional<std::string>& item) {
      // The visitor runs for each item field. Once one has consumed the value, the flag keeps
      // later fields from reading again, and a key that matched none is skipped after the visit.
      if (!matched && key == name) {
        matched = true;
        ReadItem<Strict>(r, item);
      }
    });
    if (!matched) r.Skip();
  }
  loadout = std::move(value);
}

template <bool Strict>
void ReadAppearance(std::string_view text, NetworkAppearanceEvent& out) {
  engine::JsonReader r(text);
  if (r.Peek() != engine::JsonKind::Object) r.Fail("expected a JSON object");
  r.BeginObject();
  std::string_view key;
  for (bool first = true; r.NextMember(key, first);) {
    if (key == "playerId") {
      engine::json_detail::Read<std::string, Strict>(r, out.playerId);
    } else if (key == "characterId") {
      engine::json_detail::Read<std::string, Strict>(r, out.characterId);
    } else if (key == "loadout") {
      ReadLoadout<Strict>(r, out.loadout);
    } else if (key == "timestamp") {
      engine::json_detail::Read<double, Strict>(r, out.timestamp);
    } else {
      r.Skip();
    }
  }
  // Refuses text left after the closing brace, such as the x in {"playerId":"a"} x.
  r.Finish();
}

template <bool Strict>
bool TryReadAppearance(std::string_view text, NetworkAppearanceEvent& out, std::string* error) {
  try {
    // Read into a local record and moved out only after the whole text passed, so a refusal
    // halfway leaves the caller's record untouched.
    NetworkAppearanceEvent record;
    ReadAppearance<Strict>(text, record);
    out = std::move(record);
    return true;
  } catch (const engine::JsonError& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace

// Being a non-template overload, this is chosen over the generic Encode for an appearance, also
// from the two-argument EncodeMessage. The keys are written in a fixed order, and the loadout is
// always present, as an object or as null.
std::string NetworkWireCodec::Encode(const NetworkAppearanceEvent& appearance) {
  std::string out;
  out.reserve(320);
  engine::JsonWriter w(out);
  w.BeginObject();
  w.Key("playerId");
  w.String(appearance.playerId);
  w.Key("characterId");
  w.String(appearance.characterId);
  w.Key("loadout");
  if (appearance.loadout) {
    w.BeginObject();
    appearance.loadout->VisitFields([&w](const char* name, const std::optional<std::string>& item) {
      w.Key(name);
      if (item)
        w.String(*item);
      else
        w.Null();
    });
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key("timestamp");
  w.Double(appearance.timestamp);
  w.EndObject();
  return out;
}

bool NetworkWireCodec::Decode(std::string_view text, NetworkAppearanceEvent& out) {
  return TryReadAppearance<false>(text, out, nullptr);
}

bool NetworkWireCodec::DecodeStrict(std::string_view text, NetworkAppearanceEvent& out, std::string* error) {
  return TryReadAppearance<true>(text, out, error);
}

bool NetworkWireCodec::DecodeEnvelopeStrict(std::string_view text, NetworkEnvelope& out) {
  try {
    engine::JsonReader r(text);
    if (r.Peek() != engine::JsonKind::Object) r.Fail("expected a JSON object");
    out.type.clear();  // what a fresh envelope holds
    out.payload.clear();
    engine::json_detail::ReadRecordMembers<NetworkEnvelope, true>(r, out);
    r.Finish();
    return true;
  } catch (const engine::JsonError&) {
    return false;
  }
}

bool NetworkWireCodec::DecodeEnvelopeStrictEscaped(std::string_view text, std::string& type,
                                                    std::string_view& payload) {
  // The members as the envelope record's strict read takes them: in any order, the last of a repeated key counting,
  // others skipped; both must be strings.
  try {
    engine::JsonReader r(text);
    if (r.Peek() != engine::JsonKind::Object) r.Fail("expected a JSON object");
    type.clear();
    // Cleared like the type, so a member the message lacks reads as empty and not as what the
    // caller's variables held before.
    payload = {};
    r.BeginObject();
    std::string_view key;
    for (bool first = true; r.NextMember(key, first);) {
      if (key == "type") {
        engine::json_detail::Read<std::string, true>(r, type);
      } else if (key == "payload") {
        if (r.Peek() != engine::JsonKind::String) r.Fail("a value of the wrong type");
        // The view points into the text, so the message buffer must outlive each use of the
        // payload.
        payload = r.ReadRawString();
      } else {
        r.Skip();
      }
    }
    r.Finish();
    return true;
  } catch (const engine::JsonError&) {
    return false;
  }
}

bool NetworkWireCodec::DecodeStrictEscaped(std::string_view escaped, NetworkAppearanceEvent& out,
                                           std::string& scratch) {
  try {
    // Takes one level of escaping off into scratch, so {\"playerId\":\"u\"} becomes
    // {"playerId":"u"}, and then reads that strictly. A broken escape is refused here, before the
    // record is touched.
    engine::JsonReader::DecodeContents(escaped, scratch);
  } catch (const engine::JsonError&) {
    return false;
  }
  return DecodeStrict(scratch, out);
}

std::string NetworkWireCodec::EncodeEnvelope(std::string_view type, std::string_view payload) {
  std::string out;
  // The fixed parts take 24 bytes, which the 32 cover. With a 400-byte payload and an 8-byte type
  // this reserves 540 bytes; more escapes than that only make the string grow.
  out.reserve(payload.size() + payload.size() / 4 + type.size() + 32);  // a record's quotes are escaped
  AppendEnvelopeHead(out, type);
  engine::JsonWriter::AppendEscaped(out, payload);
  out += kEnvelopeTail;
  return out;
}

// Ends inside the payload's open string: the caller must append contents that are already escaped
// and then kEnvelopeTail, or the message is not valid JSON.
void NetworkWireCodec::AppendEnvelopeHead(std::string& out, std::string_view type) {
  out += R"({"type":")";
  engine::JsonWriter::AppendEscaped(out, type);
  out += R"(","payload":")";
}

std::string NetworkWireCodec::EscapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  engine::JsonWriter::AppendEscaped(out, text);
  return out;
}

}  // namespace Zor::Networking
