#pragma once
// VoiceService: the voice forwarding service, as a request handler any HTTP listener can serve (four JSON POST
// routes) plus its sessions. Every squad member keeps one WebRTC session (one webrtcbin) with it; each member's Opus
// audio goes, depayloaded and re-payloaded but never decoded, to every other member of the squad on a send-only
// transceiver of its own, and never back to its sender.
// - "/join" {squadId, sdp (offer)}: a new session bound to the caller and the squad (random 128-bit id; a new join
//   replaces the caller's old session); replies `sessionId` and the answer as `sdp`. Every member's session gets a
//   transceiver for the newcomer and the newcomer one for each member, and each of them an offer for its next sync.
// - "/sync" {squadId, sessionId}: marks the session alive; replies `changed` true with the service's offer as `sdp`
//   while that offer awaits its answer.
// - "/renegotiate" {squadId, sessionId, sdp (answer)}: takes the answer to the offer out.
// - "/leave" {squadId, sessionId}: ends the session; the others' transceivers for it turn inactive (and renegotiate).
// Every request needs the bearer token of a signed-in user whose current squad is `squadId` (401, 403); a session
// belongs to its user and squad (404 unknown, 403 someone else's); a member found out of the session's squad loses
// the session. Bodies over the limit (413), malformed JSON or missing fields (400), an SDP without Opus (400), more
// than the request rate of a session (429) are refused with {"ok":false,"error":"..."} and one log line that holds
// neither token nor SDP. A session without a sync for the idle time-out closes (Sweep, run by the service's thread
// between Start and Stop). Thread-safe: requests may come from many threads at once, and block while WebRTC works.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <condition_variable>
#include <vector>

#include "voice/service/VoiceDirectory.h"
#include "voice/service/VoiceServiceSettings.h"

namespace Zor::Voice::Service {

class VoiceSession;

/// One request as a listener hands it over.
struct VoiceRequest {
  std::string method = "POST";
  std::string path;         ///< "/join", "/sync", "/renegotiate" or "/leave"
  std::string bearerToken;  ///< the text after "Bearer " (empty when absent)
  std::string body;
};

/// One reply: a status and a JSON object that always carries `ok` and `error`.
struct VoiceReply {
  int status = 200;
  std::string body;
};

class VoiceService {
 public:
  using LogSink = std::function<void(const std::string&)>;

  VoiceService(VoiceDirectory& directory, VoiceServiceSettings settings = {}, LogSink log = {});
  ~VoiceService();
  VoiceService(const VoiceService&) = delete;
  VoiceService& operator=(const VoiceService&) = delete;

  /// Answers one request (blocking while WebRTC works; never throws).
  VoiceReply Handle(const VoiceRequest& request);
  /// The text after "Bearer " of an Authorization header value, or empty.
  static std::string BearerOf(std::string_view authorization);

  /// Starts the idle sweep on a thread of its own.
  void Start();
  /// Ends the sweep and every session; idempotent.
  void Stop();
  /// Closes every session without a sync for the idle time-out; returns how many.
  std::size_t Sweep();

  /// Live sessions, and those of one squad (ids).
  std::size_t SessionCount() const;
  std::vector<std::string> SessionsOf(const std::string& squadId) const;
  /// The live session of an id, or null (for tests and counters).
  std::shared_ptr<VoiceSession> Find(const std::string& sessionId) const;

 private:
  struct Refusal;
  VoiceReply Join(const std::string& userId, const std::string& squadId, const std::string& sdp);
  VoiceReply Sync(VoiceSession& session);
  VoiceReply Renegotiate(VoiceSession& session, const std::string& sdp);
  VoiceReply Leave(const std::shared_ptr<VoiceSession>& session);
  /// Takes a session out of its squad (the others retire its transceivers); the caller closes it.
  void RetireLocked(const std::shared_ptr<VoiceSession>& session);
  void Retire(const std::shared_ptr<VoiceSession>& session, const char* why);
  VoiceReply Refuse(int status, std::string_view path, const std::string& error, std::string_view logged = {}) const;
  std::int64_t Now() const;
  void SweepLoop();

  VoiceDirectory& directory_;
  const VoiceServiceSettings settings_;
  const LogSink log_;

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<VoiceSession>> byId_;
  std::map<std::string, std::shared_ptr<VoiceSession>> byUser_;
  std::map<std::string, std::vector<std::shared_ptr<VoiceSession>>> squads_;

  std::mutex sweepMutex_;
  std::condition_variable sweepWake_;
  bool stopping_ = false;
  std::thread sweeper_;
};

}  // namespace Zor::Voice::Service
