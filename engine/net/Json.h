#pragma once
// JSON for plain records. A record declares its fields once with ZOR_RECORD(a, b, ...) (or ZOR_FIELDS on a
// component); every field is written as a key, in declaration order, and read back by name.
//
// Writing:
// - bool as true/false; integers and enumerations as JSON integers (an enumeration by its numeric value);
// - float as the shortest text that reads back as the same float (0.1f is 0.1), double as the shortest text that
//   reads back as the same double (UTC seconds keep their milliseconds); NaN and infinities as 0;
// - std::string as a fully escaped string; a none std::optional<std::string> as "" (the text was never set);
// - Vector2/Vector3 as {"x","y"(,"z")}, Vector4/Quaternion as {"x","y","z","w"};
// - a nested record as an object, std::vector as an array; a none optional record or array as null.
// Reading (FromJson, FromJsonOverwrite):
// - a missing key, a null value and a value of the wrong JSON type all leave the field as it was (its default
//   for FromJson: an optional text, record or array stays none); unknown keys are ignored;
// - a JSON "" read into an optional text gives an empty text (only null or a missing key leave it none);
// - a number read into an integer or enumeration is truncated toward zero and clamped to the type's range;
// - an array replaces the whole vector; an element of the wrong type or null reads as a default element;
// - a nested object overwrites the fields it names inside the existing nested record;
// - malformed JSON throws JsonError (message with the byte offset) and leaves the target untouched; the top-level
//   value must be an object (bare arrays go through ArrayFromJson / ArrayToJson).
// TryFromJson is the non-throwing form for boundaries that prefer an error value.
// Strict reading (TryFromJsonStrict), for input from outside that must be refused rather than defaulted: a missing
// key still leaves its field as it was and unknown keys are still ignored, but a value of the wrong JSON type, a null
// (except into an optional, which it clears), a number that is not finite in its field's type and a number read into
// an integer that is not a whole number within the type's range all fail the whole read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/net/JsonReader.h"
#include "engine/net/JsonWriter.h"

namespace engine {

namespace json_detail {

template <class T>
concept Record = requires {
  T::kHasFieldTable;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
void Write(JsonWriter& w, const T& v);

template <class T, bool Strict = false>
bool Read(JsonReader& r, T& v);

template <class T>
void WriteRecord(JsonWriter& w, const T& record) {
  w.BeginObject();
  record.VisitFields([&w](const char* name, const auto& field) {
    w.Key(name);
    Write(w, field);
  });
  w.EndObject();
}

/// One field of a record type for reading: its name, where it lies in the record and how its value is read.
struct FieldReader {
  std::string_view name;
  std::ptrdiff_t offset;
  void (*read)(JsonReader&, void*);
};

template <class F, bool Strict>
void ReadField(JsonReader& r, void* field) {
  Read<F, Strict>(r, *static_cast<F*>(field));
}

/// The record type's fields in declaration order, taken once from the first record read: names and offsets belong
/// to the type, not to the instance.
template <class T, bool Strict>
const std::vector<FieldReader>& FieldReadersOf(T& record) {
  static const std::vector<FieldReader> fields = [&record] {
    std::vector<FieldReader> out;
    const char* const base = reinterpret_cast<const char*>(std::addressof(record));
    record.VisitFields([&](const char* name, auto& field) {
      out.push_back({name, reinterpret_cast<const char*>(std::addressof(field)) - base,
                     &ReadField<std::remove_cvref_t<decltype(field)>, Strict>});
    });
    return out;
  }();
  return fields;
}

/// Reads the members of an object (positioned at '{') into the record's fields. Members usually come in declaration
/// order (our writer's), so each key is first compared with the field after the last one matched only, then, when
/// that is not it, with every field.
template <class T, bool Strict = false>
void ReadRecordMembers(JsonReader& r, T& record) {
  const std::vector<FieldReader>& fields = FieldReadersOf<T, Strict>(record);
  const std::size_t count = fields.size();
  char* const base = reinterpret_cast<char*>(std::addressof(record));
  r.BeginObject();
  std::string_view key;
  std::size_t expected = 0;
  for (bool first = true; r.NextMember(key, first);) {
    std::size_t matched = expected;
    if (matched >= count || fields[matched].name != key) {
      matched = 0;
      while (matched < count && fields[matched].name != key) ++matched;
      if (matched == count) {
        r.Skip();
        continue;
      }
    }
    fields[matched].read(r, base + fields[matched].offset);
    expected = matched + 1;
  }
}

template <class T>
void Write(JsonWriter& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(v);
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    if constexpr (std::is_signed_v<U>)
      w.Int(static_cast<long long>(v));
    else
      w.UInt(static_cast<unsigned long long>(v));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>)
      w.Int(v);
    else
      w.UInt(v);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float(v);
  } else if constexpr (std::is_same_v<T, double>) {
    w.Double(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(v);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    w.String(v ? std::string_view(*v) : std::string_view());
  } else if constexpr (IsOptional<T>::value) {
    if (v)
      Write(w, *v);
    else
      w.Null();
  } else if constexpr (IsVector<T>::value) {
    w.BeginArray();
    for (const auto& element : v) Write(w, element);
    w.EndArray();
  } else if constexpr (std::is_same_v<T, Vector2>) {
    w.BeginObject();
    w.Key("x"), w.Float(v.x);
    w.Key("y"), w.Float(v.y);
    w.EndObject();
  } else if constexpr (std::is_same_v<T, Vector3>) {
    w.BeginObject();
    w.Key("x"), w.Float(v.x);
    w.Key("y"), w.Float(v.y);
    w.Key("z"), w.Float(v.z);
    w.EndObject();
  } else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>) {
    w.BeginObject();
    w.Key("x"), w.Float(v.x);
    w.Key("y"), w.Float(v.y);
    w.Key("z"), w.Float(v.z);
    w.Key("w"), w.Float(v.w);
    w.EndObject();
  } else if constexpr (Record<T>) {
    WriteRecord(w, v);
  } else {
    static_assert(kAlwaysFalse<T>, "this type has no JSON form");
  }
}

/// A strict read of a whole number within the range of I (through a double: for types of at most 32 bits).
template <class I>
I ExactInteger(JsonReader& r) {
  const double v = r.ReadDouble();
  if (!std::isfinite(v) || v != std::trunc(v) || v < static_cast<double>(std::numeric_limits<I>::min()) ||
      v > static_cast<double>(std::numeric_limits<I>::max()))
    r.Fail("expected a whole number within the field's range");
  return static_cast<I>(v);
}

template <class F>
F FiniteNumber(JsonReader& r) {
  F v;
  if constexpr (std::is_same_v<F, float>)
    v = r.ReadFloat();
  else
    v = r.ReadDouble();
  if (!std::isfinite(v)) r.Fail("expected a finite number");
  return v;
}

template <class I>
I ClampInteger(JsonReader& r) {
  if constexpr (std::is_signed_v<I>) {
    const long long v = r.ReadInteger();
    if (v < static_cast<long long>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (v > static_cast<long long>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
  } else {
    const unsigned long long v = r.ReadUnsigned();
    if (v > static_cast<unsigned long long>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
  }
}

/// Reads x/y/z/w members into the float pointers given (null: ignored key).
template <bool Strict = false>
void ReadComponents(JsonReader& r, float* x, float* y, float* z, float* w) {
  r.BeginObject();
  std::string_view key;
  for (bool first = true; r.NextMember(key, first);) {
    float* target = nullptr;
    if (key.size() == 1) {
      switch (key[0]) {
        case 'x':
          target = x;
          break;
        case 'y':
          target = y;
          break;
        case 'z':
          target = z;
          break;
        case 'w':
          target = w;
          break;
        default:
          break;
      }
    }
    if constexpr (Strict) {
      if (!target) {
        r.Skip();
      } else if (r.Peek() == JsonKind::Number) {
        *target = FiniteNumber<float>(r);
      } else {
        r.Fail("expected a number");
      }
    } else {
      if (target && r.Peek() == JsonKind::Number)
        *target = r.ReadFloat();
      else
        r.Skip();
    }
  }
}

/// Reads one value into `v`; false (value skipped, `v` untouched) for null or a value of the wrong JSON type. Strict:
/// such a value throws JsonError instead, and a null clears an optional.
template <class T, bool Strict>
bool Read(JsonReader& r, T& v) {
  const JsonKind kind = r.Peek();
  auto mismatch = [&r] {
    if constexpr (Strict) r.Fail("a value of the wrong type");
    r.Skip();
    return false;
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (kind != JsonKind::Bool) return mismatch();
    v = r.ReadBool();
  } else if constexpr (std::is_enum_v<T>) {
    if (kind != JsonKind::Number) return mismatch();
    if constexpr (Strict)
      v = static_cast<T>(ExactInteger<std::underlying_type_t<T>>(r));
    else
      v = static_cast<T>(ClampInteger<std::underlying_type_t<T>>(r));
  } else if constexpr (std::is_integral_v<T>) {
    if (kind != JsonKind::Number) return mismatch();
    if constexpr (Strict && sizeof(T) <= 4)
      v = ExactInteger<T>(r);
    else
      v = ClampInteger<T>(r);
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    if (kind != JsonKind::Number) return mismatch();
    if constexpr (Strict)
      v = FiniteNumber<T>(r);
    else if constexpr (std::is_same_v<T, float>)
      v = r.ReadFloat();
    else
      v = r.ReadDouble();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (kind != JsonKind::String) return mismatch();
    r.ReadString(v);
  } else if constexpr (IsOptional<T>::value) {
    if (kind == JsonKind::Null) {
      if constexpr (Strict) {
        r.ReadNull();
        v.reset();
        return true;
      }
      return mismatch();
    }
    typename T::value_type value{};
    if (v) value = *v;  // a nested record overwrites in place
    if (!Read<typename T::value_type, Strict>(r, value)) return false;
    v = std::move(value);
  } else if constexpr (IsVector<T>::value) {
    if (kind != JsonKind::Array) return mismatch();
    T out;
    r.BeginArray();
    for (bool first = true; r.NextElement(first);) {
      out.emplace_back();
      Read<typename T::value_type, Strict>(r, out.back());
    }
    v = std::move(out);
  } else if constexpr (std::is_same_v<T, Vector2>) {
    if (kind != JsonKind::Object) return mismatch();
    ReadComponents<Strict>(r, &v.x, &v.y, nullptr, nullptr);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    if (kind != JsonKind::Object) return mismatch();
    ReadComponents<Strict>(r, &v.x, &v.y, &v.z, nullptr);
  } else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>) {
    if (kind != JsonKind::Object) return mismatch();
    ReadComponents<Strict>(r, &v.x, &v.y, &v.z, &v.w);
  } else if constexpr (Record<T>) {
    if (kind != JsonKind::Object) return mismatch();
    ReadRecordMembers<T, Strict>(r, v);
  } else {
    static_assert(kAlwaysFalse<T>, "this type has no JSON form");
  }
  return true;
}

template <class T, bool Strict = false>
void ReadTopLevelRecord(std::string_view text, T& record, JsonReader::Form form = JsonReader::Form::Plain) {
  JsonReader r(text, form);
  if (r.Peek() != JsonKind::Object) r.Fail("expected a JSON object");
  ReadRecordMembers<T, Strict>(r, record);
  r.Finish();
}

}  // namespace json_detail

/// Appends the record as compact JSON text, fields in declaration order, to `out`.
template <json_detail::Record T>
void AppendJson(std::string& out, const T& record) {
  JsonWriter w(out);
  json_detail::WriteRecord(w, record);
}

/// Appends the record's JSON text escaped as the contents of a JSON string (what JsonWriter::AppendEscaped of
/// AppendJson's text would append), in one pass.
template <json_detail::Record T>
void AppendJsonEscaped(std::string& out, const T& record) {
  JsonWriter w(out, JsonWriter::Form::Escaped);
  json_detail::WriteRecord(w, record);
}

/// The record as compact JSON text, fields in declaration order.
template <json_detail::Record T>
std::string ToJson(const T& record) {
  std::string out;
  out.reserve(512);
  AppendJson(out, record);
  return out;
}

/// Overwrites the fields of `record` that the JSON object names; throws JsonError on malformed text (the record is
/// then left unchanged).
template <json_detail::Record T>
void FromJsonOverwrite(std::string_view text, T& record) {
  T copy = record;
  json_detail::ReadTopLevelRecord(text, copy);
  record = std::move(copy);
}

/// A default record with the fields the JSON object names; throws JsonError on malformed text.
template <json_detail::Record T>
T FromJson(std::string_view text) {
  T record{};
  json_detail::ReadTopLevelRecord(text, record);
  return record;
}

/// FromJson without exceptions: true and `out` set on success; false, `out` untouched and `error` (when given) set
/// to the reader's message otherwise.
template <json_detail::Record T>
bool TryFromJson(std::string_view text, T& out, std::string* error = nullptr) {
  try {
    out = FromJson<T>(text);
    return true;
  } catch (const JsonError& e) {
    if (error) *error = e.what();
    return false;
  }
}

/// A strict read (see the rules at the top): true and `out` set on success; false, `out` untouched and `error` (when
/// given) set to the reason otherwise.
template <json_detail::Record T>
bool TryFromJsonStrict(std::string_view text, T& out, std::string* error = nullptr) {
  try {
    T record{};
    json_detail::ReadTopLevelRecord<T, true>(text, record);
    out = std::move(record);
    return true;
  } catch (const JsonError& e) {
    if (error) *error = e.what();
    return false;
  }
}

/// TryFromJsonStrict of the JSON text held escaped in `escaped`, a string's contents as JsonReader::ReadRawString
/// returns them, into a record the caller keeps from read to read, so that its strings and arrays keep their buffers:
/// read in place when the reader's escaped form reads it, else decoded into `scratch` (kept by the caller for reuse)
/// and read from there. `record` is set to a default record, then read; the answer is the plain read's of the
/// decoded text either way. After a false, `record` holds nothing of use.
template <json_detail::Record T>
bool TryFromJsonStrictEscapedReusing(std::string_view escaped, T& record, std::string& scratch) {
  static const T kDefault{};
  try {
    record = kDefault;  // copy assignment keeps the strings' and arrays' buffers where they are large enough
    json_detail::ReadTopLevelRecord<T, true>(escaped, record, JsonReader::Form::Escaped);
    return true;
  } catch (const JsonError&) {
  }
  try {
    JsonReader::DecodeContents(escaped, scratch);
    record = kDefault;
    json_detail::ReadTopLevelRecord<T, true>(scratch, record);
    return true;
  } catch (const JsonError&) {
    return false;
  }
}

/// TryFromJsonStrictEscapedReusing into a fresh record: `out` is left untouched after a false.
template <json_detail::Record T>
bool TryFromJsonStrictEscaped(std::string_view escaped, T& out, std::string& scratch) {
  T record{};
  if (!TryFromJsonStrictEscapedReusing(escaped, record, scratch)) return false;
  out = std::move(record);
  return true;
}

/// A bare JSON array of records or values.
template <class T>
std::string ArrayToJson(const std::vector<T>& items) {
  std::string out;
  JsonWriter w(out);
  json_detail::Write(w, items);
  return out;
}

/// The elements of a bare JSON array; throws JsonError on malformed text or when the top-level value is not an array.
template <class T>
std::vector<T> ArrayFromJson(std::string_view text) {
  JsonReader r(text);
  if (r.Peek() != JsonKind::Array) r.Fail("expected a JSON array");
  std::vector<T> items;
  json_detail::Read(r, items);
  r.Finish();
  return items;
}

}  // namespace engine
