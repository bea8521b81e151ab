#pragma once
// Test helper: a scripted game API on the engine's loopback HTTP server (127.0.0.1, kernel-chosen port). Each
// route (method and path under the prefix, "/api/v1" unless given: "" scripts the hosted backend's root paths)
// answers a scripted status and body, or never answers ("hang"); other routes answer 404. Every request is kept
// (method, path without the prefix, query, headers, body).
#include <map>
#include <string>
#include <vector>

#include "engine/testing/LoopbackHttpServer.h"
#include "engine/text/Text.h"

namespace Zor::Backend::Testing {

struct RecordedRequest {
  std::string method;
  std::string path;                            ///< without the prefix
  std::string query;                           ///< without '?'
  std::map<std::string, std::string> headers;  ///< names in lower case
  std::string body;

  /// The header's value, or "<absent>".
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? "<absent>" : it->second;
  }
};

class ScriptedGameApi {
 public:
  explicit ScriptedGameApi(std::string prefix = "/api/v1")
      : prefix_(std::move(prefix)), server_(engine::testing::LoopbackHttpServer::Options{nullptr, 120.0}) {}

  void Stop() { server_.Stop(); }
  std::string Origin() const { return server_.baseUrl(); }

  /// Every later request of this route answers `status` with `body` (and `headers`).
  void Reply(const std::string& method, const std::string& path, int status, std::string body,
             engine::testing::HttpHeaderList headers = {}) {
    engine::testing::HttpServerResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    response.contentType = "application/json";
    server_.Route(method, prefix_ + path, [response](const engine::testing::HttpServerRequest&) { return response; });
  }
  /// Every later request of this route gets no answer (the connection stays silent until the server stops).
  void Hang(const std::string& method, const std::string& path) {
    server_.Route(method, prefix_ + path, [](const engine::testing::HttpServerRequest&) {
      engine::testing::HttpServerResponse response;
      response.noReply = true;
      return response;
    });
  }

  std::vector<RecordedRequest> Requests() const {
    std::vector<RecordedRequest> out;
    for (const auto& r : server_.requests()) {
      RecordedRequest recorded;
      recorded.method = r.method;
      recorded.path = !prefix_.empty() && r.path.rfind(prefix_, 0) == 0 ? r.path.substr(prefix_.size()) : r.path;
      recorded.query = r.query;
      for (const auto& [name, value] : r.headers) recorded.headers.emplace(engine::ToLowerInvariant(name), value);
      recorded.body = r.body;
      out.push_back(std::move(recorded));
    }
    return out;
  }
  std::vector<RecordedRequest> Requests(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : Requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  int Count(const std::string& method, const std::string& path) const {
    return static_cast<int>(Requests(method, path).size());
  }

 private:
  std::string prefix_;
  engine::testing::LoopbackHttpServer server_;
};

}  // namespace Zor::Backend::Testing
