/*
 * Answers the voice requests and keeps the table of live sessions. Handle checks a request step by
 * step and passes it to Join, Sync, Renegotiate or Leave. Join links the new session with the
 * others in its squad, a client collects a pending offer through /sync, and it returns its answer
 * through /renegotiate. The maps byId_, byUser_ and squads_ describe the same sessions and change
 * together under mutex_; sessions are closed after that lock is released. A background thread
 * calls Sweep to retire sessions that stop syncing, and Stop ends the thread before it closes the
 * rest.
 */
#include "voice/service/VoiceService.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/webrtc/gst/GstAudioSender.h"
#include "voice/service/VoiceSession.h"

namespace Zor::Voice::Service {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kPaths[] = {"/join", "/sync", "/renegotiate", "/leave"};

// Refuse uses this as well, so that a path outside the list is not copied into the log.
bool KnownPath(std::string_view path) { return std::find(std::begin(kPaths), std::end(kPaths), path) != std::end(kPaths); }

/// A string field of the body, or empty when missing or not a string.
std::string Field(const Json& body, const char* name) {
  const auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An empty string counts as blank, so a missing field and one of spaces are refused alike.
bool Blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

/// True when an audio section of the SDP offers Opus at 48 kHz.
bool CarriesOpus(std::string_view sdp) {
  // Matching runs on a lower-case copy, so "OPUS/48000" is found too.
  std::string lower(sdp);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto audio = lower.find("m=audio");
  if (audio == std::string::npos) return false;
  for (auto at = lower.find("a=rtpmap:", audio); at != std::string::npos; at = lower.find("a=rtpmap:", at + 1)) {
    const auto end = lower.find('\n', at);
    // A last line without a newline runs to the end of the text, because a length of npos means
    // the rest.
    const std::string_view line = std::string_view(lower).substr(at, end == std::string::npos ? end : end - at);
    // The leading space ties the match to the start of the codec name: "a=rtpmap:111 opus/48000/2"
    // passes, and the channel count after it is not looked at.
    if (line.find(" opus/48000") != std::string_view::npos) return true;
  }
  return false;
}

/// A random 128-bit id as 32 hexadecimal digits.
std::string NewSessionId() {
  unsigned char bytes[16];
  // The exception reaches Handle, which answers 500, so no session is made with a predictable id.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // The high half of the byte comes first: 0xA7 gives 10 and 7, written "a7".
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// Success bodies carry ok and error just as refusals do, so a client can read both fields whatever
// the status.
VoiceReply Ok(Json body = Json::object()) {
  body["ok"] = true;
  body["error"] = "";
  return VoiceReply{200, body.dump()};
}

}  // namespace

VoiceService::VoiceService(VoiceDirectory& directory, VoiceServiceSettings settings, LogSink log)
    : directory_(directory), settings_(std::move(settings)), log_(std::move(log)) {}

// The sweep thread uses this object's members, so it has to be joined before they are destroyed.
VoiceService::~VoiceService() { Stop(); }

std::int64_t VoiceService::Now() const {
  if (settings_.nowMs) return settings_.nowMs();
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set. Its values have no calendar
  // meaning and serve only to measure differences.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The scheme is matched without regard to case and trailing white space is cut: "bearer abc "
// gives "abc". Another scheme, or the prefix with nothing after it, gives an empty string, which
// Handle answers with 401.
std::string VoiceService::BearerOf(std::string_view authorization) {
  constexpr std::string_view kPrefix = "Bearer ";
  if (authorization.size() <= kPrefix.size()) return {};
  for (std::size_t i = 0; i < kPrefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
        std::tolower(static_cast<unsigned char>(kPrefix[i])))
      return {};
  std::string token(authorization.substr(kPrefix.size()));
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
  return token;
}

// The client receives `error`; `logged`, when given, takes its place in the log line, so details
// can be logged without being sent.
VoiceReply VoiceService::Refuse(int status, std::string_view path, const std::string& error,
                                std::string_view logged) const {
  // The log line names the route and the reason in the service's own words: never a token, a body or an SDP.
  if (log_) {
    log_("voice: " + std::to_string(status) + " " + std::string(KnownPath(path) ? path : "(unknown path)") + ": " +
         std::string(logged.empty() ? std::string_view(error) : logged));
  }
  Json body{{"ok", false}, {"error", error}};
  return VoiceReply{status, body.dump()};
}

// The order of the checks matters: path, method and size are tested before the directory is asked,
// since that may block on the store. Errors thrown along the way become a 500.
VoiceReply VoiceService::Handle(const VoiceRequest& request) {
  const std::string& path = request.path;
  try {
    if (!KnownPath(path)) return Refuse(404, path, "Unknown path.");
    if (request.method != "POST") return Refuse(405, path, "Only POST is served here.");
    if (request.body.size() > settings_.maxBodyBytes) return Refuse(413, path, "Request body too large.");
    // An empty token is refused without asking the store.
    const auto userId = request.bearerToken.empty() ? std::nullopt : directory_.Authenticate(request.bearerToken);
    if (!userId) return Refuse(401, path, "Sign-in required.");
    // With exceptions switched off, bad JSON comes back as a discarded value and is answered 400;
    // a throw would end as 500 below.
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Refuse(400, path, "Malformed JSON.");
    const std::string squadId = Field(body, "squadId");
    if (Blank(squadId)) return Refuse(400, path, "squadId is required.");
    // Membership is asked on every request that gets this far, not just at the join, so a user who
    // changed squad is stopped at the next call.
    if (directory_.SquadOf(*userId) != squadId) {
      // A member who has left the squad hears it no more: its session there ends.
      if (auto session = Find(Field(body, "sessionId"));
          session && session->userId() == *userId && session->squadId() == squadId)
        Retire(session, "a member out of its squad lost its session");
      return Refuse(403, path, "Not a member of this squad.");
    }

    if (path == "/join") {
      const std::string sdp = Field(body, "sdp");
      if (Blank(sdp)) return Refuse(400, path, "sdp is required.");
      if (!CarriesOpus(sdp)) return Refuse(400, path, "The offer carries no Opus audio.");
      return Join(*userId, squadId, sdp);
    }

    const std::string sessionId = Field(body, "sessionId");
    if (Blank(sessionId)) return Refuse(400, path, "sessionId is required.");
    const std::shared_ptr<VoiceSession> session = Find(sessionId);
    if (!session) return Refuse(404, path, "Unknown voice session.");
    if (session->userId() != *userId || session->squadId() != squadId)
      return Refuse(403, path, "This voice session belongs to another member.");
    // The request is counted after the ownership check, so calls by other members do not use up
    // this session's allowance.
    if (!session->AllowRequest(Now())) return Refuse(429, path, "Too many requests.");
    if (path == "/sync") return Sync(*session);
    if (path == "/renegotiate") {
      const std::string sdp = Field(body, "sdp");
      if (Blank(sdp)) return Refuse(400, path, "sdp is required.");
      if (!CarriesOpus(sdp)) return Refuse(400, path, "The answer carries no Opus audio.");
      return Renegotiate(*session, sdp);
    }
    // Only /leave remains here, because KnownPath admitted four paths and the other three have
    // returned. A path added to kPaths needs its own branch above this line.
    return Leave(session);
  } catch (const std::exception& failure) {
    return Refuse(500, path, "The voice service failed.", std::string("internal error: ") + failure.what());
  }
}

// The session is created and answers the offer before mutex_ is taken, so other requests do not
// wait for WebRTC. It enters the maps only once that has worked, so a failed join leaves the
// user's earlier session in place.
VoiceReply VoiceService::Join(const std::string& userId, const std::string& squadId, const std::string& sdp) {
  std::string error;
  VoiceSession::Identity identity{NewSessionId(), userId, squadId};
  auto session = VoiceSession::Create(
      identity, settings_, [](VoiceSession& from, const engine::gst::OpusFrame& frame) { from.Forward(frame); },
      log_, &error);
  if (!session) return Refuse(503, "/join", "Voice is unavailable on this server.", "WebRTC cannot run: " + error);
  const VoiceSession::Outcome answer = session->Answer(sdp);
  if (!answer.ok) {
    // No map holds this session yet, so neither Sweep nor Stop would close it.
    session->Close();
    if (answer.timedOut) return Refuse(503, "/join", answer.text);
    return Refuse(400, "/join", answer.text, "WebRTC refused the offer");
  }
  // The idle time starts at the join, before Sweep can see the session.
  session->Touch(Now());

  std::shared_ptr<VoiceSession> replaced;
  {
    const std::lock_guard lock(mutex_);
    if (auto it = byUser_.find(userId); it != byUser_.end()) {
      replaced = it->second;
      // The old session goes before the links are made; otherwise a user who rejoins the same
      // squad would be linked to their own earlier session.
      RetireLocked(replaced);
    }
    // The new session is not in the list yet, so it is not linked to itself. A third member
    // joining a squad of two makes two passes and four forwards, one each way per pair. The index
    // also recreates the squad's entry if the retirement above removed it.
    for (const auto& member : squads_[squadId]) {
      // The member hears the newcomer on a transceiver of its own, and the newcomer the member.
      session->AddTarget(member->AddForward(userId));
      member->AddTarget(session->AddForward(member->userId()));
    }
    squads_[squadId].push_back(session);
    byId_[session->id()] = session;
    byUser_[userId] = session;
  }
  if (replaced) {
    replaced->Close();
    if (log_) log_("voice: a new join replaced a member's session");
  }
  return Ok(Json{{"sessionId", session->id()}, {"sdp", answer.text}, {"sdpType", "answer"}});
}

VoiceReply VoiceService::Sync(VoiceSession& session) {
  // A client without pending changes must still call this regularly, because Sweep retires
  // sessions by the time of their last sync.
  session.Touch(Now());
  const auto offer = session.PendingOffer();
  return Ok(Json{{"changed", offer.has_value()}, {"sdp", offer.value_or("")}, {"sdpType", offer ? "offer" : ""}});
}

VoiceReply VoiceService::Renegotiate(VoiceSession& session, const std::string& sdp) {
  const VoiceSession::Outcome applied = session.ApplyAnswer(sdp);
  if (applied.ok) return Ok();
  if (applied.timedOut) return Refuse(503, "/renegotiate", applied.text);
  // This compares the session's wording exactly; if that text is changed in one place only, the
  // answer turns from 409 into 400.
  if (applied.text == "No offer awaits an answer.") return Refuse(409, "/renegotiate", applied.text);
  return Refuse(400, "/renegotiate", applied.text, "WebRTC refused the answer");
}

VoiceReply VoiceService::Leave(const std::shared_ptr<VoiceSession>& session) {
  // A null reason means a normal leave, which is not logged.
  Retire(session, nullptr);
  return Ok();
}

// The caller must hold mutex_ and must close the session itself after releasing it.
void VoiceService::RetireLocked(const std::shared_ptr<VoiceSession>& session) {
  byId_.erase(session->id());
  // The user's entry is erased only if it still points to this session, so a newer session of the
  // same user stays reachable.
  if (auto it = byUser_.find(session->userId()); it != byUser_.end() && it->second == session) byUser_.erase(it);
  auto squad = squads_.find(session->squadId());
  if (squad == squads_.end()) return;
  // The session leaves the list first, so the loop meets only those who stay. Each of them stops
  // sending to the forward that carried its voice to the leaver, and drops the forward that
  // carried the leaver's voice.
  std::erase(squad->second, session);
  for (const auto& member : squad->second) {
    member->RemoveTarget(session->ForwardOf(member->userId()));
    member->RetireForward(session->userId());
  }
  if (squad->second.empty()) squads_.erase(squad);
}

void VoiceService::Retire(const std::shared_ptr<VoiceSession>& session, const char* why) {
  {
    const std::lock_guard lock(mutex_);
    // Two threads can hold the same session, such as a leave and a sweep; the one that comes
    // second finds it gone and neither closes nor logs it again.
    if (byId_.count(session->id()) == 0) return;
    RetireLocked(session);
  }
  session->Close();
  if (why && log_) log_(std::string("voice: ") + why);
}

std::size_t VoiceService::Sweep() {
  const std::int64_t now = Now();
  std::vector<std::shared_ptr<VoiceSession>> idle;
  {
    const std::lock_guard lock(mutex_);
    // Idle sessions are gathered first, because RetireLocked erases from byId_ and would
    // invalidate the iterator of this loop. The limit is inclusive: with a timeout of 30000 ms, a
    // last sync at 1000 is retired at 31000.
    for (const auto& [id, session] : byId_)
      if (now - session->lastSyncMs() >= settings_.idleTimeoutMs) idle.push_back(session);
    for (const auto& session : idle) RetireLocked(session);
  }
  for (const auto& session : idle) {
    session->Close();
    if (log_) log_("voice: closed a session without a sync for " + std::to_string(settings_.idleTimeoutMs / 1000) + " s");
  }
  return idle.size();
}

void VoiceService::Start() {
  const std::lock_guard lock(sweepMutex_);
  // A second Start keeps the running thread, and a Start after Stop does nothing.
  if (sweeper_.joinable() || stopping_) return;
  sweeper_ = std::thread([this] { SweepLoop(); });
}

void VoiceService::SweepLoop() {
  std::unique_lock lock(sweepMutex_);
  while (!stopping_) {
    sweepWake_.wait_for(lock, std::chrono::milliseconds(settings_.sweepIntervalMs), [this] { return stopping_; });
    if (stopping_) break;
    // The lock is released during the sweep so that Stop can set stopping_ meanwhile; the loop
    // sees it on its next test.
    lock.unlock();
    Sweep();
    lock.lock();
  }
}

// The thread is joined without sweepMutex_ held, since SweepLoop needs that lock to wake and
// return. A second call finds no thread to join and, unless a join came in between, no sessions to
// close.
void VoiceService::Stop() {
  {
    const std::lock_guard lock(sweepMutex_);
    stopping_ = true;
  }
  sweepWake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  std::vector<std::shared_ptr<VoiceSession>> all;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, session] : byId_) all.push_back(session);
    // The members are not unlinked one by one as in RetireLocked, because all of the sessions are
    // closed below.
    byId_.clear();
    byUser_.clear();
    squads_.clear();
  }
  for (const auto& session : all) session->Close();
}

std::size_t VoiceService::SessionCount() const {
  const std::lock_guard lock(mutex_);
  return byId_.size();
}

// The ids come in the order of joining, and an unknown squad gives an empty list without creating
// an entry.
std::vector<std::string> VoiceService::SessionsOf(const std::string& squadId) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  if (auto it = squads_.find(squadId); it != squads_.end())
    for (const auto& session : it->second) ids.push_back(session->id());
  return ids;
}

// The returned shared_ptr keeps the session alive for the caller even if another thread retires it
// once the lock is released.
std::shared_ptr<VoiceSession> VoiceService::Find(const std::string& sessionId) const {
  const std::lock_guard lock(mutex_);
  const auto it = byId_.find(sessionId);
  return it == byId_.end() ? nullptr : it->second;
}

}  // namespace Zor::Voice::Service
