#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Zor::Backend::Service {

// A request's JSON object with typed, checked field access. Every refusal is an ApiError with status 400:
// "invalid_json" for a body that is not one JSON object, "invalid_field" for a field of the wrong type.
class RequestBody {
public:
    // Parses the body; an empty or blank body counts as {}.
    static RequestBody Parse(std::string_view text);

    // The field's text; none when the key is absent or null. Throws for any other type.
    std::optional<std::string> String(std::string_view key) const;
    // The field's integer; none when absent or null. Throws for any other type (fractions and booleans included).
    std::optional<std::int64_t> Int(std::string_view key) const;
    // The field's truth value; none when absent or null. Throws for any other type.
    std::optional<bool> Bool(std::string_view key) const;

    // Refuses (400 "unknown_field") a body that holds a key not in `keys`.
    void AllowOnly(std::initializer_list<std::string_view> keys) const;

    // Like the above, but an absent or null field is refused too.
    std::string RequireString(std::string_view key) const;
    bool RequireBool(std::string_view key) const;

private:
    explicit RequestBody(nlohmann::json json) : json_(std::move(json)) {}
    const nlohmann::json* Find(std::string_view key) const;

    nlohmann::json json_;
};

} // namespace Zor::Backend::Service
