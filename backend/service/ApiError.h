#pragma once

#include <stdexcept>
#include <string>

namespace Zor::Backend::Service {

// A refused request: the HTTP status, a snake-case `error` code and a short English `message`.
// Thrown by the request handlers before they change anything (or inside a transaction, which then rolls back).
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status(status), code(std::move(code))
    {
    }

    const int status;
    const std::string code;
};

} // namespace Zor::Backend::Service
