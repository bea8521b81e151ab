/*
 * Judges one online run by seven checks that read the same constant facts and do not use each
 * other's results. Each check starts as passed; a broken rule clears the flag and appends to the
 * detail, so one check can report several faults. Clients are mostly compared through the accounts
 * they printed, with the first reporting client as the reference. A missing account is itself a
 * fault in SameRoom, unless the client was killed on purpose, so the later checks can pass over
 * such clients.
 */
#include "tools/online-run/OnlineRunChecks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Zor::Tools {
namespace {

using Account = App::MatchReport::OnlineAccount;
using Elimination = App::MatchReport::OnlineElimination;

/// The clients that printed an account (those killed on purpose print none).
std::vector<const ClientRun*> Reporting(const OnlineRunFacts& facts) {
  // The pointers lead into facts.clients, so they hold only while that vector lives unchanged. Its
  // order is kept, which makes front() the same reference client in every check that uses it.
  std::vector<const ClientRun*> out;
  for (const auto& c : facts.clients)
    if (c.account) out.push_back(&c);
  return out;
}

std::string EliminationText(const Elimination& e) {
  return fmt::format("{} by {}", e.victim, e.killer.empty() ? std::string("-") : e.killer);
}

Check SameRoom(const OnlineRunFacts& facts) {
  Check c{"every client matched into one room, reached the relay and stayed online", true, ""};
  std::string room;
  for (const auto& client : facts.clients) {
    // A client killed on purpose has no account to judge, so it must not count as a failure here.
    if (client.killedOnPurpose) continue;
    if (!client.account) {
      c.pass = false;
      c.detail += client.name + " printed no online account; ";
      continue;
    }
    const Account& a = *client.account;
    // The first room id that is not empty becomes the reference for the clients after it: with
    // rooms A, A, B only the third client is reported. A client without a room gets its own
    // message and never sets the reference.
    if (a.roomId.empty()) {
      c.pass = false;
      c.detail += client.name + " has no room; ";
    } else if (room.empty()) {
      room = a.roomId;
    } else if (a.roomId != room) {
      c.pass = false;
      c.detail += client.name + " is in room " + a.roomId + "; ";
    }
    if (!a.relayConnected) {
      c.pass = false;
      c.detail += client.name + " never reached the relay; ";
    }
    if (a.fellBackOffline) {
      c.pass = false;
      c.detail += client.name + " fell back offline; ";
    }
  }
  if (c.pass) c.detail = "room " + room;
  return c;
}

Check OneAuthority(const OnlineRunFacts& facts) {
  Check c{"one bot authority spawned the bots, every other client saw them as remote players", true, ""};
  // Clients killed on purpose are still in the list and still count as humans. Two clients and one
  // extra peer make 3 humans, which leaves 32 - 3 = 29 bots.
  const int humans = static_cast<int>(facts.clients.size()) + facts.extraHumans;
  const int bots = kMatchActors - humans;
  std::vector<const ClientRun*> authorities;
  for (const auto& client : facts.clients) {
    if (client.account && client.account->botAuthority) authorities.push_back(&client);
  }
  // With several authorities there is no single one to hold the bot counts against, so the check
  // ends here.
  if (authorities.size() > 1) {
    c.pass = false;
    c.detail = fmt::format("{} clients were bot authority", authorities.size());
    return c;
  }
  if (authorities.empty()) {
    // A killed authority printed no account, so its botAuthority flag cannot be read; wasAuthority
    // is used in its place. Without such a client the run had no authority at all and fails.
    const auto killed = std::find_if(facts.clients.begin(), facts.clients.end(),
                                     [](const ClientRun& r) { return r.killedOnPurpose && r.wasAuthority; });
    if (killed == facts.clients.end()) {
      c.pass = false;
      c.detail = "no client was bot authority";
      return c;
    }
    // The authority was killed on purpose: the others saw its bots while it lived.
    for (const ClientRun* client : Reporting(facts)) {
      // Only the survivors' view can be compared, since the killed client's own spawn count is not
      // known.
      const int seen = static_cast<int>(client->account->remoteBots.size());
      if (seen != bots) {
        c.pass = false;
        c.detail += fmt::format("{} saw {} remote bots; ", client->name, seen);
      }
    }
    if (c.pass) c.detail = fmt::format("{} (killed) was bot authority; the others saw {} remote bots", killed->name, bots);
    return c;
  }
  const ClientRun& authority = *authorities.front();
  if (authority.account->botsSpawned != bots) {
    c.pass = false;
    c.detail += fmt::format("{} spawned {} bots, not {}; ", authority.name, authority.account->botsSpawned, bots);
  }
  for (const ClientRun* client : Reporting(facts)) {
    // Comparing addresses works because both pointers lead into facts.clients. The authority is
    // left out because its bots are its own, not remote ones.
    if (client == &authority) continue;
    const int seen = static_cast<int>(client->account->remoteBots.size());
    if (seen != bots) {
      c.pass = false;
      c.detail += fmt::format("{} saw {} remote bots; ", client->name, seen);
    }
  }
  if (c.pass) c.detail = fmt::format("{} spawned {} bots; the others saw {} remote bots", authority.name, bots, bots);
  return c;
}

Check SameOutcome(const OnlineRunFacts& facts) {
  Check c{"all clients name the same winner and the same eliminations in the same order", true, ""};
  const auto clients = Reporting(facts);
  if (clients.empty()) {
    c.pass = false;
    c.detail = "no client printed an account";
    return c;
  }
  // Every list is held against this one. The first client is also compared with itself, which
  // cannot differ and saves a special case.
  const Account& first = *clients.front()->account;
  for (const ClientRun* client : clients) {
    const Account& a = *client->account;
    if (a.winner != first.winner) {
      c.pass = false;
      c.detail += fmt::format("{} names winner {}, {} names {}; ", client->name, a.winner.empty() ? "none" : a.winner,
                              clients.front()->name, first.winner.empty() ? "none" : first.winner);
    }
    // Lists of different length are reported by their sizes and skipped, so the loop below can use
    // one index for both without running past the shorter one.
    if (a.eliminations.size() != first.eliminations.size()) {
      c.pass = false;
      c.detail += fmt::format("{} received {} eliminations, {} {}; ", client->name, a.eliminations.size(),
                              clients.front()->name, first.eliminations.size());
      continue;
    }
    for (std::size_t i = 0; i < a.eliminations.size(); ++i) {
      if (a.eliminations[i].victim != first.eliminations[i].victim ||
          a.eliminations[i].killer != first.eliminations[i].killer) {
        c.pass = false;
        c.detail += fmt::format("{}'s elimination {} is {}, {}'s is {}; ", client->name, i + 1,
                                EliminationText(a.eliminations[i]), clients.front()->name,
                                EliminationText(first.eliminations[i]));
        // Only the first difference is reported: one missing or swapped entry can shift all that
        // follow, and the rest would be noise.
        break;
      }
    }
  }
  if (c.pass) {
    c.detail = fmt::format("{} eliminations, winner {}", first.eliminations.size(),
                           first.winner.empty() ? std::string("none") : first.winner);
  }
  return c;
}

Check Placements(const OnlineRunFacts& facts) {
  Check c{"each human's placement is the relay's alive count before its elimination; a winner is 1st", true, ""};
  const auto clients = Reporting(facts);
  for (const ClientRun* client : clients) {
    const Account& a = *client->account;
    // The winner has no elimination to look up, so it is judged by placement 1 alone. The test for
    // an empty winner keeps a match without a winner from being taken for a win.
    if (!a.winner.empty() && a.winner == a.userId) {
      if (a.placement != 1) {
        c.pass = false;
        c.detail += fmt::format("{} won with placement {}; ", client->name, a.placement);
      }
      continue;
    }
    const auto& list = a.eliminations;
    const auto it = std::find_if(list.begin(), list.end(), [&](const Elimination& e) { return e.victim == a.userId; });
    // A client that is neither the winner nor a victim in its own list has nothing to back its
    // placement, so it fails whatever number it printed.
    if (it == list.end()) {
      c.pass = false;
      c.detail += fmt::format("{} neither won nor was eliminated (placement {}); ", client->name, a.placement);
      continue;
    }
    const auto index = static_cast<std::size_t>(it - list.begin());
    // The whole list and the position are passed, not just the one count, because eliminations
    // close in time widen the accepted range.
    if (!PlacementFits(a.placement, list, index)) {
      c.pass = false;
      c.detail += fmt::format("{} has placement {}, the relay counted {} alive before; ", client->name, a.placement,
                              it->aliveBefore);
    }
  }
  if (c.pass) {
    // On success the detail lists each client with its placement, such as "client-1 1; client-2
    // 31; ".
    for (const ClientRun* client : clients) c.detail += fmt::format("{} {}; ", client->name, client->account->placement);
  }
  return c;
}

Check SavedResults(const OnlineRunFacts& facts) {
  Check c{"the database holds one result per finishing client for the room, with the placements printed", true, ""};
  const auto clients = Reporting(facts);
  if (clients.empty()) {
    c.pass = false;
    c.detail = "no client printed an account";
    return c;
  }
  const std::string room = clients.front()->account->roomId;
  // The room id is used whole, even when it already starts with the same word: room "room-a" gives
  // the key "room-room-a".
  const std::string key = "room-" + room;
  std::vector<const SavedResult*> rows;
  for (const auto& r : facts.results)
    if (r.roomId == room) rows.push_back(&r);
  // Rows of other rooms were filtered out above. The count catches what the loop below cannot: a
  // second row for the same user, or a row for someone who printed no account. A killed client is
  // therefore expected to have no row.
  if (rows.size() != clients.size()) {
    c.pass = false;
    c.detail += fmt::format("{} results for room {}, expected {}; ", rows.size(), room, clients.size());
  }
  for (const ClientRun* client : clients) {
    const Account& a = *client->account;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const SavedResult* r) { return r->userId == a.userId; });
    if (row == rows.end()) {
      c.pass = false;
      c.detail += client->name + " has no saved result; ";
      continue;
    }
    if ((*row)->resultKey != key) {
      c.pass = false;
      c.detail += fmt::format("{}'s result key is {}; ", client->name, (*row)->resultKey);
    }
    if ((*row)->placement != a.placement) {
      c.pass = false;
      c.detail += fmt::format("{} printed placement {}, saved {}; ", client->name, a.placement, (*row)->placement);
    }
  }
  if (c.pass) c.detail = fmt::format("{} results under {}", rows.size(), key);
  return c;
}

Check RelayCounters(const OnlineRunFacts& facts) {
  // The name follows the kind of run: a given malformed total comes first, then a run without
  // expected drops, then one with a spoofing peer.
  Check c{facts.expectedMalformedDrops
              ? "the relay counted every malformed record it dropped and held at most the room's members at once"
          : facts.expectedDrops.empty()
              ? "the relay dropped nothing as spoofed or malformed and held at most the room's members at once"
              : "the relay dropped every spoofed record, one for one, and held at most the room's members at once",
          true, ""};
  const auto clients = Reporting(facts);
  const std::string room = clients.empty() ? std::string() : clients.front()->account->roomId;
  const auto it = facts.rooms.find(room);
  // The counters are judged only once the room's closing line was read; without it they could
  // still be incomplete, so the check fails at once.
  if (it == facts.rooms.end() || !it->second.closed) {
    c.pass = false;
    c.detail = "no closing line for room " + room;
    return c;
  }
  const RelayRoomLog& log = it->second;
  if (facts.expectedMalformedDrops) {
    // Here only the sum matters: 2 "unparsable" and 1 "binary" meet an expected total of 3.
    // Ordinary reasons such as rate limits are not added.
    std::int64_t total = 0;
    for (const auto& [reason, count] : log.drops)
      if (IsSpoofOrMalformedDrop(reason)) total += count;
    if (total != *facts.expectedMalformedDrops) {
      c.pass = false;
      c.detail += fmt::format("{} malformed drops counted, {} cases were dropped unclosed or binary; ", total,
                              *facts.expectedMalformedDrops);
    }
  }
  // This loop walks what the relay counted, and a reason nobody expected has a wanted count of 0.
  // It catches too many, too few and unexpected drops, but cannot see an expected reason that the
  // relay never counted.
  for (const auto& [reason, count] : log.drops) {
    // The total above has already judged these drops; the comparison by reason would want 0 for
    // each and fail.
    if (facts.expectedMalformedDrops) break;
    const auto expected = facts.expectedDrops.find(reason);
    const std::int64_t wanted = expected == facts.expectedDrops.end() ? 0 : expected->second;
    if (IsSpoofOrMalformedDrop(reason) && count != wanted) {
      c.pass = false;
      c.detail += fmt::format("{} dropped as {}, {} sent; ", count, reason, wanted);
    }
  }
  // This is the other direction: expected reasons missing from the relay's counters. Presence is
  // enough here, since the loop above compares the numbers of those that are present.
  for (const auto& [reason, count] : facts.expectedDrops) {
    if (!log.drops.count(reason)) {
      c.pass = false;
      c.detail += fmt::format("none of {} {} dropped; ", count, reason);
    }
  }
  if (log.mostConnected > facts.connectionsAllowed) {
    c.pass = false;
    c.detail += fmt::format("{} connections at once, at most {} allowed; ", log.mostConnected, facts.connectionsAllowed);
  }
  // The closing line is appended on success and failure alike, so it follows any faults already
  // listed.
  c.detail += fmt::format("{}; at most {} connected", log.closing, log.mostConnected);
  return c;
}

Check NoHumanDamage(const OnlineRunFacts& facts) {
  Check c{"no client took damage in a human's name (headless players never shoot)", true, ""};
  // The set must be complete before any damage is looked at, because a client may have been hit by
  // one that comes later in the list. Peers are not clients and enter only through peerIds.
  std::set<std::string> humans(facts.peerIds.begin(), facts.peerIds.end());
  for (const ClientRun* client : Reporting(facts)) humans.insert(client->account->userId);
  for (const ClientRun* client : Reporting(facts)) {
    for (const auto& [attacker, d] : client->account->damage) {
      // An entry whose applied count is 0 does not fail the check, so hits that were only refused
      // are allowed.
      if (humans.count(attacker) && d.applied > 0) {
        c.pass = false;
        c.detail += fmt::format("{} took {} hits from {}; ", client->name, d.applied, attacker);
      }
    }
  }
  if (c.pass) c.detail = fmt::format("{} humans", humans.size());
  return c;
}

}  // namespace

// Tries three kinds of match in turn: the whole reason, a fixed beginning, then a fragment
// anywhere. A new drop reason that fits none of them counts as ordinary, and RelayCounters then
// leaves it out of its comparisons.
bool IsSpoofOrMalformedDrop(const std::string& reason) {
  static const std::set<std::string> kExact = {"binary", "too large", "unparsable", "unknown type"};
  if (kExact.count(reason)) return true;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "invalid:damage" fits.
  if (reason.rfind("invalid:", 0) == 0) return true;
  // These fragments usually follow a message type, as in "damage:not own id", so they are searched
  // for anywhere. The colon in ":self" keeps words that merely contain "self" from matching.
  for (const char* part : {"not own", "not the authority", "not the holder", "not the seat holder", "not a bot id",
                           "other match", "source not empty", "unknown bot", ":self"}) {
    if (reason.find(part) != std::string::npos) return true;
  }
  return false;
}

// Accepts a range instead of one number, because eliminations close together may be counted in a
// different order than they were placed. Three eliminations within a second, each with 10 alive
// before, give two neighbours and so accept placements 8 to 10.
bool PlacementFits(int placement, const std::vector<Elimination>& eliminations, std::size_t index) {
  if (index >= eliminations.size()) return false;
  const Elimination& own = eliminations[index];
  int lowest = own.aliveBefore, highest = own.aliveBefore, near = 0;
  for (std::size_t j = 0; j < eliminations.size(); ++j) {
    // The window is measured from this elimination only and does not chain from neighbour to
    // neighbour. A gap of exactly one second is already outside.
    if (j == index || std::fabs(eliminations[j].relaySeconds - own.relaySeconds) >= 1.0) continue;
    lowest = std::min(lowest, eliminations[j].aliveBefore);
    highest = std::max(highest, eliminations[j].aliveBefore);
    ++near;
  }
  // Each neighbour may have taken one place first, so the lower bound drops by one for each. With
  // no neighbour only the exact count fits, and a count of 0 never does.
  return own.aliveBefore > 0 && placement >= lowest - near && placement <= highest;
}

// The order is part of the contract: the tests pick checks by their index in this list.
std::vector<Check> CheckOnlineRun(const OnlineRunFacts& facts) {
  return {SameRoom(facts),     OneAuthority(facts),  SameOutcome(facts), Placements(facts),
          SavedResults(facts), RelayCounters(facts), NoHumanDamage(facts)};
}

}  // namespace Zor::Tools
