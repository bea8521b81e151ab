// libFuzzer target for the JSON reader entry points: FromJson, FromJsonOverwrite, ArrayFromJson and a raw skip.
// Beyond "never crash", a document that reads must write back to text that reads to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/FieldMacros.h"
#include "engine/net/Json.h"

namespace {

enum class Mode { A = 0, B = 1 };

struct Inner {
  std::string id;
  int count = 0;
  std::optional<std::string> note;
  ZOR_RECORD(id, count, note)
};

struct Outer {
  std::string name;
  int number = 0;
  long long big = 0;
  unsigned small = 0;
  float f = 0;
  double d = 0;
  bool flag = false;
  Mode mode = Mode::A;
  engine::Vector3 position;
  engine::Quaternion rotation;
  Inner inner;
  std::vector<Inner> items;
  std::vector<float> values;
  std::optional<Inner> maybe;
  std::optional<std::vector<std::string>> tags;
  ZOR_RECORD(name, number, big, small, f, d, flag, mode, position, rotation, inner, items, values, maybe, tags)
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Outer record;
  std::string error;
  if (engine::TryFromJson(text, record, &error)) {
    const std::string once = engine::ToJson(record);
    const Outer again = engine::FromJson<Outer>(once);  // must not throw: our own output is valid JSON
    if (engine::ToJson(again) != once) std::abort();
    Outer overwritten = again;
    engine::FromJsonOverwrite(text, overwritten);
  }
  try {
    (void)engine::ArrayFromJson<Inner>(text);
  } catch (const engine::JsonError&) {
  }
  try {
    engine::JsonReader reader(text);
    reader.Skip();
    reader.Finish();
  } catch (const engine::JsonError&) {
  }
  return 0;
}
