#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace Zor::Backend::Service {

// A refused request: the HTTP status, a snake-case `error` code, a short English `message` and any further
// fields the reply carries (e.g. `retry_after`). Thrown by the request handlers before they change anything
// (or inside a transaction, which then rolls back).
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string code, const std::string& message,
             nlohmann::json fields = nlohmann::json::object())
        : std::runtime_error(message), status(status), code(std::move(code)), fields(std::move(fields))
    {
    }

    const int status;
    const std::string code;
    // Added to the failure reply beside `ok`, `error` and `message`.
    const nlohmann::json fields;
};

} // namespace Zor::Backend::Service
