#pragma once
// The wire records of the guest sign-in ("/auth/guest") and of "/me".
#include <optional>
#include <string>

#include "backend/QamApiUser.h"
#include "engine/core/FieldMacros.h"

namespace Zor::Backend {

/// Request body of "/auth/guest". Never logged: it carries the device secret.
struct QamAuthPayload {
  std::string device_id;
  std::string device_secret;
  std::string username;      ///< "QAM" + the last 8 characters of the device id
  std::string display_name;  ///< the lobby's display name, trimmed, or "Player"
  ZOR_RECORD(device_id, device_secret, username, display_name)
};

/// Reply of "/auth/guest".
struct QamAuthResponse {
  bool ok = false;
  std::optional<std::string> token;
  std::string expires_at;  ///< not read: the token is used until the server refuses it
  std::optional<QamApiUser> user;
  std::string error;
  std::string message;
  ZOR_RECORD(ok, token, expires_at, user, error, message)
};

/// Reply of "/me".
struct QamMeResponse {
  bool ok = false;
  std::optional<QamApiUser> user;
  std::string error;
  std::string message;
  ZOR_RECORD(ok, user, error, message)
};

}  // namespace Zor::Backend
