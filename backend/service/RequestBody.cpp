/*
 * Turns the text of a request into a JSON object once, in Parse, and then hands out its fields by
 * type. The typed getters go through Find, which folds a null field into an absent one, and the
 * Require functions build on those getters to turn "none" into a refusal. Bad input leaves as an
 * ApiError with status 400, so a caller needs no checks of its own on a field's type.
 */
#include "backend/service/RequestBody.h"

#include "backend/service/ApiError.h"
#include "backend/service/Text.h"

#include <fmt/format.h>

namespace Zor::Backend::Service {

namespace {

[[noreturn]] void WrongType(std::string_view key, std::string_view type)
{
    throw ApiError(400, "invalid_field", fmt::format("Field '{}' must be {}.", key, type));
}

} // namespace

RequestBody RequestBody::Parse(std::string_view text)
{
    // A request without a body passes here, and its missing fields show up only when a Require
    // function asks for them.
    if (Text::IsBlank(text)) {
        return RequestBody(nlohmann::json::object());
    }
    // The reader takes a NUL byte for the end of the text and would ignore what follows: a body holding one
    // (never valid JSON) stays null and is refused, so the whole body counts.
    nlohmann::json json;
    if (text.find('\0') == std::string_view::npos) {
        // With exceptions switched off, bad syntax yields a discarded value, which the check below
        // turns into the same 400 as an array or a bare number.
        json = nlohmann::json::parse(text, nullptr, false);
    }
    if (json.is_discarded() || !json.is_object()) {
        throw ApiError(400, "invalid_json", "The request body must be one JSON object.");
    }
    return RequestBody(std::move(json));
}

// The pointer leads into json_, so it is valid only as long as this object lives.
const nlohmann::json* RequestBody::Find(std::string_view key) const
{
    const auto found = json_.find(key);
    if (found == json_.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::optional<std::string> RequestBody::String(std::string_view key) const
{
    const auto* value = Find(key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        WrongType(key, "a string");
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> RequestBody::Int(std::string_view key) const
{
    const auto* value = Find(key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number_integer()) {
        WrongType(key, "an integer");
    }
    // The parser stores non-negative numbers as unsigned, so 9223372036854775808 passes the
    // integer test above but would turn negative in the int64 conversion below.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        WrongType(key, "an integer");
    }
    return value->get<std::int64_t>();
}

std::optional<bool> RequestBody::Bool(std::string_view key) const
{
    const auto* value = Find(key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        WrongType(key, "true or false");
    }
    return value->get<bool>();
}

// A key counts even when its value is null, unlike in the getters.
void RequestBody::AllowOnly(std::initializer_list<std::string_view> keys) const
{
    for (const auto& [key, value] : json_.items()) {
        bool known = false;
        for (const auto allowed : keys) {
            known = known || key == allowed;
        }
        if (!known) {
            throw ApiError(400, "unknown_field", "The request body holds a field this request does not take.");
        }
    }
}

// Only absence and null are refused: an empty string passes, so callers that need text must test
// for it.
std::string RequestBody::RequireString(std::string_view key) const
{
    auto value = String(key);
    if (!value) {
        throw ApiError(400, "missing_field", fmt::format("Field '{}' is required.", key));
    }
    return std::move(*value);
}

bool RequestBody::RequireBool(std::string_view key) const
{
    const auto value = Bool(key);
    if (!value) {
        throw ApiError(400, "missing_field", fmt::format("Field '{}' is required.", key));
    }
    return *value;
}

} // namespace Zor::Backend::Service
