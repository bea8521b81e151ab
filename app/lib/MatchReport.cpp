/*
 * Collects a match's course from the manager's events and, for a match in a room, from relay
 * messages, then prints it and can read the online part back. Observe, called each frame, follows
 * the current manager and picks up the room, the transport and the bot publisher as they appear;
 * the callbacks fill the fields in between. RefreshOnline polls the figures that no callback
 * delivers, so it belongs before Format. The callbacks capture this, so Unbind must remove them
 * before the report is destroyed. FormatOnline and ParseOnline share their line prefixes and must
 * change together.
 */
#include "app/lib/MatchReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

#include "backend/MatchProgressReporter.h"
#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "match/MatchParticipant.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkBotSnapshotPublisher.h"
#include "networking/NetworkDamageReceiver.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSessionManager.h"
#include "networking/NetworkWorldState.h"
#include "player/PlayerDamageable.h"

namespace Zor::App {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;

namespace {

// Returns a copy, so the account can still name a participant whose object is gone by the time it
// is printed.
std::string NameOf(const MatchParticipant& participant) {
  return participant.DisplayName().empty() ? participant.gameObject()->name() : participant.DisplayName();
}

/// An id as the account prints it: one word of safe characters ("-" when blank), at most 64 of them.
std::string IdText(const std::string& id) {
  // Spaces and line breaks become '?' too, which keeps an id one word, as ParseOnline splits lines
  // at blanks: "bot 7" prints as "bot?7". The change cannot be undone, so a cut or altered id does
  // not parse back to the original.
  if (id.empty()) return "-";
  std::string out;
  for (char c : id.substr(0, 64)) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                      c == '-' || c == '_' || c == '.';
    out += safe ? c : '?';
  }
  return out;
}

// The prefix has to stand at the start: "bot:3" is a bot, "robot:3" is not.
bool IsBotId(const std::string& id) { return id.rfind("bot:", 0) == 0; }

/// Remote ids remembered at most (the relay serves far fewer).
constexpr std::size_t kMaxRemoteIds = 512;

}  // namespace

MatchReport::~MatchReport() { Unbind(); }

void MatchReport::Observe() {
  auto current = MatchManager::Instance();
  // A new manager discards the former match's account through Bind. When the manager merely
  // disappears, Unbind leaves the collected data in place, so it can still be printed.
  if (current.get() != manager_.get()) {
    Unbind();
    if (current) Bind(current.get());
  }
  if (!manager_) return;
  // Asked again each frame until a room appears, then kept: leaving the room later does not turn
  // the account back into an offline one.
  if (!online_) online_ = Backend::MatchRoomState::HasMatch();
  if (!online_) return;
  if (!transport_) BindTransport();
  // Records that a connection was seen at least once; a later disconnect does not clear it.
  if (auto* relay = dynamic_cast<Networking::INetworkTransport*>(transport_.get()); relay && relay->IsConnected()) {
    onlineAccount_.relayConnected = true;
  }
  if (!botPublisher_) botPublisher_ = engine::FindObjectOfType<Networking::NetworkBotSnapshotPublisher>();
  if (auto* bots = botPublisher_.get(); bots && bots->IsAuthority()) {
    onlineAccount_.botAuthority = true;
    // Keeps the peak, so 20 bots seen in one frame and 15 in a later one still report 20.
    onlineAccount_.botsSpawned = std::max(onlineAccount_.botsSpawned, static_cast<int>(bots->Bots().size()));
  }
}

// Does nothing when no transport exists yet, and Observe tries again in the next frame. The
// reference is held as a component, so users of transport_ have to cast it back to the interface.
void MatchReport::BindTransport() {
  auto* relay = engine::FindObjectOfType<Networking::INetworkTransport>();
  if (!relay) return;
  transport_ = dynamic_cast<engine::Component*>(relay);
  if (!transport_) return;
  snapshotToken_ = relay->AddSnapshotReceived([this](const Networking::NetworkPlayerSnapshot& snapshot) {
    const std::string& id = snapshot.playerId;
    // The local player's own snapshots are skipped, so that the account lists remote players
    // alone.
    if (id.empty() || id == Backend::SupabaseSession::UserId()) return;
    auto& seen = IsBotId(id) ? onlineAccount_.remoteBots : onlineAccount_.remoteHumans;
    // The limit applies to humans and bots separately; once a set holds 512 ids, new ones are
    // ignored.
    if (seen.size() < kMaxRemoteIds) seen.insert(id);
  });
  onlineEliminationToken_ = relay->AddEliminationReceived([this](const Networking::NetworkEliminationEvent& e) {
    OnlineElimination entry;
    // With a clock start of 1000.0, a timestamp of 1012.5 becomes 12.5. Before a start is known
    // the raw timestamp is stored, and it is not converted later.
    entry.relaySeconds = clockStartedAt_ > 0 ? e.timestamp - clockStartedAt_ : e.timestamp;
    entry.killer = e.killerId;
    entry.victim = e.victimId;
    // This is the count from the latest match state message, so two eliminations with no state
    // message between them carry the same number.
    entry.aliveBefore = lastAlive_;
    if (onlineAccount_.eliminations.size() < kMaxRemoteIds) onlineAccount_.eliminations.push_back(std::move(entry));
  });
  matchStateToken_ = relay->AddMatchStateReceived([this](const Networking::NetworkMatchState& state) {
    lastAlive_ = state.aliveCount;
    // A later state without a winner does not erase one already received, and the finished flag
    // likewise stays set.
    if (!state.winnerId.empty()) onlineAccount_.winner = state.winnerId;
    if (state.finished) onlineAccount_.relayFinished = true;
  });
  worldStateToken_ = relay->AddWorldStateReceived([this](const Networking::NetworkWorldState& state) {
    // The first positive start is kept and later ones are ignored, so that the eliminations
    // converted with it share one zero point.
    if (state.startedAt > 0 && clockStartedAt_ <= 0) clockStartedAt_ = onlineAccount_.clockStartedAt = state.startedAt;
  });
}

void MatchReport::UnbindTransport() {
  // If the transport is already gone the cast gives null, and there is nothing left to remove the
  // tokens from.
  if (auto* relay = dynamic_cast<Networking::INetworkTransport*>(transport_.get())) {
    relay->RemoveSnapshotReceived(snapshotToken_);
    relay->RemoveEliminationReceived(onlineEliminationToken_);
    relay->RemoveMatchStateReceived(matchStateToken_);
    relay->RemoveWorldStateReceived(worldStateToken_);
  }
  transport_ = nullptr;
}

void MatchReport::RefreshOnline() {
  if (!online_) return;
  OnlineAccount& a = onlineAccount_;
  a.userId = Backend::SupabaseSession::UserId();
  a.roomId = Backend::MatchRoomState::MatchId();
  if (auto* session = engine::FindObjectOfType<Networking::NetworkSessionManager>()) {
    // Left at its former value when no session manager is found, as the placement below is when
    // there is no local participant.
    a.fellBackOffline = session->HasFallenBackOffline();
  }
  // Rebuilt from nothing on each call, because the bot hits below are added with += and would
  // otherwise grow with every refresh.
  a.damage.clear();
  if (auto* receiver = engine::FindObjectOfType<Networking::NetworkDamageReceiver>()) {
    for (const auto& [attacker, tally] : receiver->Tallies()) {
      // The receiver's tallies must be stored before the bot hits are added, as this assignment
      // replaces the entry. A bot with 2 tallied and 3 own hits ends with 5 applied.
      a.damage[attacker] = {tally.applied, tally.refused, tally.appliedDamage};
    }
  }
  if (auto* bots = botPublisher_.get()) {
    // The authority's own bots' hits on its player never come back from the relay: they count as applied here.
    for (const auto& [bot, hits] : bots->OwnPlayerHitsByBot()) {
      a.damage[bot].applied += hits.count;
      a.damage[bot].appliedDamage += hits.damage;
    }
  }
  for (const MatchParticipant* p : engine::FindObjectsOfType<MatchParticipant>()) {
    if (p->IsLocalPlayer()) a.placement = p->Placement();
  }
  a.saved = "none (no save was made)";
  for (auto* reporter : engine::FindObjectsOfType<Backend::MatchProgressReporter>(true)) {
    // A running save is tested before the last outcome, so an older outcome of the same reporter
    // is not shown as the current one. The loop goes on after it, and another reporter's outcome
    // can still replace the text.
    if (reporter->IsSaving()) {
      a.saved = "none (the save was still running)";
    } else if (const auto& outcome = reporter->LastOutcome()) {
      // The plus flag prints the sign for gains as well: +25, -3, +0.
      a.saved = outcome->saved ? fmt::format("placement {}, experience {:+d}, rank {:+d}{}", outcome->placement,
                                             outcome->experienceDelta, outcome->rankDelta,
                                             outcome->duplicate ? " (already recorded)" : "")
                               : "none (" + outcome->failure + ")";
      break;
    }
  }
}

void MatchReport::Bind(MatchManager* manager) {
  // All results of the former match are cleared before the handlers are added, so nothing the new
  // manager reports is wiped.
  manager_ = manager;
  participants_.clear();
  eliminations_.clear();
  winner_.clear();
  active_ = false;
  finished_ = false;
  online_ = false;
  onlineAccount_ = {};
  botPublisher_ = nullptr;
  clockStartedAt_ = 0;
  lastAlive_ = 0;
  phaseToken_ = manager->PhaseChanged.Add([this](MatchManager::MatchPhase phase) { OnPhaseChanged(phase); });
  eliminatedToken_ =
      manager->ParticipantEliminated.Add([this](MatchParticipant* p, int placement) { OnEliminated(p, placement); });
  wonToken_ = manager->MatchWon.Add([this](MatchParticipant* winner) { OnWon(winner); });
  // Catches up with a manager that was already under way when it was found, since its phase event
  // has passed. Match seconds then count from this moment, and the participants are those present
  // now.
  if (manager->MatchStarted()) OnPhaseChanged(MatchManager::MatchPhase::Active);
  if (manager->MatchEnded()) finished_ = true;
}

// Removes handlers but keeps the results, including online_, so Format works after the match's
// objects are gone. It can be called repeatedly, as both references are null afterwards.
void MatchReport::Unbind() {
  UnbindTransport();
  if (auto* manager = manager_.get()) {
    manager->PhaseChanged.Remove(phaseToken_);
    manager->ParticipantEliminated.Remove(eliminatedToken_);
    manager->MatchWon.Remove(wonToken_);
  }
  manager_ = nullptr;
}

// Takes the participants present at this moment; one created later does not appear in the list,
// though its elimination is still recorded.
void MatchReport::CaptureParticipants() {
  participants_.clear();
  for (const MatchParticipant* p : engine::FindObjectsOfType<MatchParticipant>()) {
    participants_.push_back({NameOf(*p), p->IsBot(), p->IsLocalPlayer()});
  }
}

void MatchReport::OnPhaseChanged(MatchManager::MatchPhase phase) {
  // A repeated Active phase is ignored; it would move the zero point of the match seconds and
  // replace the participants.
  if (phase == MatchManager::MatchPhase::Active && !active_) {
    active_ = true;
    activeAt_ = engine::Time::timeAsDouble();
    CaptureParticipants();
  }
  if (phase == MatchManager::MatchPhase::Finished) finished_ = true;
}

void MatchReport::OnEliminated(MatchParticipant* participant, int placement) {
  Elimination e;
  e.placement = placement;
  // With the match active since 10.0 s, an elimination at 130.0 s is recorded at 120.0.
  e.matchSeconds = engine::Time::timeAsDouble() - activeAt_;
  if (participant) {
    e.name = NameOf(*participant);
    if (auto* damageable = participant->GetComponent<Player::PlayerDamageable>()) {
      // Without a last attacker the name stays empty, which Format prints as "nobody credited".
      if (const MatchParticipant* killer = damageable->LastAttacker()) e.killer = NameOf(*killer);
    }
  } else {
    e.name = "(unknown)";
  }
  eliminations_.push_back(std::move(e));
}

void MatchReport::OnWon(MatchParticipant* winner) {
  // Set here as well as on the Finished phase, so the two events may come in either order.
  finished_ = true;
  winner_ = winner ? NameOf(*winner) : std::string();
}

std::string MatchReport::Format(long long frames, double simulatedSeconds, double realSeconds) const {
  std::string out = "Match account\n";
  if (!active_) {
    out += "  the match never started\n";
  } else {
    std::string names;
    for (const auto& p : participants_) {
      if (!names.empty()) names += ", ";
      names += p.name;
      if (p.isLocalPlayer) names += " (local player)";
    }
    out += fmt::format("  participants ({}): {}\n", participants_.size(), names);
    out += fmt::format("  eliminations ({}), in match seconds since the start:\n", eliminations_.size());
    for (const auto& e : eliminations_) {
      out += fmt::format("    {:7.1f} s  {} eliminated by {}, placement {}\n", e.matchSeconds, e.name,
                         e.killer.empty() ? std::string("nobody credited") : e.killer, e.placement);
    }
    if (!finished_) {
      // Finished is tested before the winner, because an empty winner in an unfinished match does
      // not mean that nobody survived.
      out += "  not finished: the run stopped first\n";
    } else if (winner_.empty()) {
      out += "  winner: none (nobody was left alive)\n";
    } else {
      out += fmt::format("  winner: {}\n", winner_);
    }
  }
  // Zero real time gives 0 instead of a division by zero. For 600 s simulated in 20 s with 36000
  // frames this prints 30.0x and 1800 frames per second.
  const double speed = realSeconds > 0 ? simulatedSeconds / realSeconds : 0.0;
  const double fps = realSeconds > 0 ? static_cast<double>(frames) / realSeconds : 0.0;
  out +=
      fmt::format("  simulated {:.1f} s, real {:.2f} s ({:.1f}x real time), {} frames, {:.0f} frames per real second\n",
                  simulatedSeconds, realSeconds, speed, frames, fps);
  if (online_) out += FormatOnline(onlineAccount_);
  return out;
}

// Detail lines are indented by four spaces and the others by two; ParseOnline takes the first line
// without indentation as the end. Empty ids print as "-", so each value keeps its place in the
// line.
std::string MatchReport::FormatOnline(const OnlineAccount& a) {
  std::string out = "Online account\n";
  out += fmt::format("  user: {}\n", IdText(a.userId));
  out += fmt::format("  room: {}\n", IdText(a.roomId));
  out += fmt::format("  relay clock started: {:.3f}\n", a.clockStartedAt);
  out += fmt::format("  relay: {}, fell back offline: {}\n", a.relayConnected ? "connected" : "never connected",
                     a.fellBackOffline ? "yes" : "no");
  out += a.botAuthority ? fmt::format("  bot authority: yes, {} bots spawned\n", a.botsSpawned)
                        : std::string("  bot authority: no\n");
  std::string humans;
  // The ids come from a set, so they print in sorted order and not in the order they were seen.
  for (const auto& id : a.remoteHumans) humans += " " + IdText(id);
  out += fmt::format("  remote humans seen: {}{}\n", a.remoteHumans.size(), humans);
  std::string bots;
  for (const auto& id : a.remoteBots) bots += " " + IdText(id);
  out += fmt::format("  remote bots seen: {}{}\n", a.remoteBots.size(), bots);
  out += fmt::format("  eliminations received: {}\n", a.eliminations.size());
  for (const auto& e : a.eliminations) {
    out += fmt::format("    elimination {:.3f} {} by {} alive-before {}\n", e.relaySeconds, IdText(e.victim),
                       IdText(e.killer), e.aliveBefore);
  }
  out += fmt::format("  damage received from: {}\n", a.damage.size());
  for (const auto& [attacker, d] : a.damage) {
    out += fmt::format("    damage {} applied {} ({:.1f} hp) refused {}\n", IdText(attacker), d.applied,
                       d.appliedDamage, d.refused);
  }
  out += fmt::format("  placement: {}\n", a.placement);
  out += fmt::format("  winner: {}{}\n", a.winner.empty() ? std::string("none") : IdText(a.winner),
                     a.relayFinished ? "" : " (the relay did not finish the match)");
  out += fmt::format("  saved result: {}\n", a.saved);
  return out;
}

}  // namespace Zor::App

namespace Zor::App {
namespace {

/// `line` starts with `prefix`: the rest in `rest`.
bool After(std::string_view line, std::string_view prefix, std::string& rest) {
  // A line shorter than the prefix simply compares unequal, and rest keeps its former value on a
  // mismatch.
  if (line.substr(0, prefix.size()) != prefix) return false;
  rest = std::string(line.substr(prefix.size()));
  return true;
}

// Undoes the "-" that IdText writes for an empty id.
std::string IdOf(const std::string& word) { return word == "-" ? std::string() : word; }

}  // namespace

// Starts at the first heading in the output. A missing line leaves its field at the default, and
// an indented line with an unknown prefix is skipped, as are the two headings that give the number
// of eliminations and damage entries.
std::optional<MatchReport::OnlineAccount> MatchReport::ParseOnline(std::string_view output) {
  const std::size_t start = output.find("Online account\n");
  if (start == std::string_view::npos) return std::nullopt;
  OnlineAccount a;
  // 15 is the length of the heading with its newline, so reading begins at the first indented
  // line.
  std::istringstream lines{std::string(output.substr(start + 15))};
  std::string line, rest;
  while (std::getline(lines, line)) {
    if (line.rfind("  ", 0) != 0) break;  // the account ends with its indented lines
    std::istringstream words;
    if (After(line, "  user: ", rest)) {
      a.userId = IdOf(rest);
    } else if (After(line, "  room: ", rest)) {
      a.roomId = IdOf(rest);
    } else if (After(line, "  relay clock started: ", rest)) {
      a.clockStartedAt = std::strtod(rest.c_str(), nullptr);
    } else if (After(line, "  relay: ", rest)) {
      // The match must be at the start, since "never connected" contains the word too.
      a.relayConnected = rest.rfind("connected", 0) == 0;
      a.fellBackOffline = rest.find("fell back offline: yes") != std::string::npos;
    } else if (After(line, "  bot authority: ", rest)) {
      a.botAuthority = rest.rfind("yes", 0) == 0;
      // Skips the five characters "yes, ", so "yes, 12 bots spawned" gives 12: atoi stops at the
      // blank.
      if (a.botAuthority) a.botsSpawned = std::atoi(rest.c_str() + 5);
    } else if (After(line, "  remote humans seen: ", rest) || After(line, "  remote bots seen: ", rest)) {
      auto& seen = line.find("humans") != std::string::npos ? a.remoteHumans : a.remoteBots;
      words.str(rest);
      std::size_t count = 0;
      // The printed count is read to step over it; the ids that follow fill the set, so "2 p1 p2"
      // yields p1 and p2.
      words >> count;
      for (std::string id; words >> id;) seen.insert(id);
    } else if (After(line, "    elimination ", rest)) {
      // "T VICTIM by KILLER alive-before K"
      OnlineElimination e;
      std::string by, aliveWord, killer, victim;
      words.str(rest);
      // The entry is kept when all six words can be read, and a cut line is dropped whole. "12.500
      // p2 by zone alive-before 7" gives victim p2, killer "zone" and 7 alive.
      if (words >> e.relaySeconds >> victim >> by >> killer >> aliveWord >> e.aliveBefore) {
        e.victim = IdOf(victim);
        e.killer = IdOf(killer);
        a.eliminations.push_back(std::move(e));
      }
    } else if (After(line, "    damage ", rest)) {
      // "ATTACKER applied N (H hp) refused M"
      std::string attacker, appliedWord, hp, hpWord, refusedWord;
      OnlineDamage d;
      words.str(rest);
      if (words >> attacker >> appliedWord >> d.applied >> hp >> hpWord >> refusedWord >> d.refused) {
        // Splitting at blanks leaves the opening bracket on the number, so "(37.5" is read from
        // its second character as 37.5.
        d.appliedDamage = std::strtof(hp.c_str() + 1, nullptr);
        a.damage[IdOf(attacker)] = d;
      }
    } else if (After(line, "  placement: ", rest)) {
      a.placement = std::atoi(rest.c_str());
    } else if (After(line, "  winner: ", rest)) {
      a.relayFinished = rest.find("(the relay did not finish the match)") == std::string::npos;
      // The winner is the first word: "p7 (the relay did not finish the match)" gives p7 with
      // relayFinished false. Without a blank the whole rest is taken.
      const std::string word = rest.substr(0, rest.find(' '));
      a.winner = word == "none" ? std::string() : word;
    } else if (After(line, "  saved result: ", rest)) {
      a.saved = rest;
    }
  }
  return a;
}

}  // namespace Zor::App
