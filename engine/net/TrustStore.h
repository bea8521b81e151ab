#pragma once
// engine::TrustStore: where the HTTP and WebSocket clients find the certificate authorities they trust. Peer
// verification is always on; by default the system's CA store is used. A CA file can be set instead (tests and
// integration runs with their own test CA). Per application; read when a request or connection starts.
#include <string>

namespace engine {

class TrustStore {
 public:
  /// Trusts only the CA certificates of this PEM file (empty: the system store).
  static void SetCaFile(std::string path);
  /// The CA file in use, or empty for the system store.
  static std::string caFile();
};

}  // namespace engine
