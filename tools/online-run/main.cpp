// online-run: one online match on this machine. Starts zor-server (game API and match relay on 127.0.0.1, the relay
// over TLS with a throw-away CA) and N headless clients that sign in as guests, press START and play the match to its
// end; then checks that they all saw the same match, prints its account and exits non-zero when a check failed. With
// --fault it also plays a fault scenario. It signals only its own children, by pid.
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "app/lib/MatchReport.h"
#include "engine/testing/TestCertificates.h"
#include "tools/online-run/ChildProcess.h"
#include "tools/online-run/OnlineRunChecks.h"
#include "tools/online-run/OnlineRunOptions.h"
#include "tools/online-run/ServerLog.h"
#include "tools/online-run/TextFile.h"
#include "tools/online-run/SpoofPeer.h"

namespace fs = std::filesystem;
using namespace Zor::Tools;
using Clock = std::chrono::steady_clock;

namespace {

// Set by the signal handler and polled by the waiting loops in main, which do the actual stopping
// outside the handler.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }

std::string ReadFile(const fs::path& path) { return ReadTextFile(path); }

bool WriteFile(const fs::path& path, const std::string& text, fs::perms perms) {
  {
    // The inner block closes the file, and so writes out its buffer, before the permissions are
    // set.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out) return false;
  }
  std::error_code ec;
  // `replace` sets exactly the given bits, whatever the umask gave the new file.
  fs::permissions(path, perms, fs::perm_options::replace, ec);
  return !ec;
}

double UtcNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/// Follows a growing log file for lines that hold a text (read on from where it stopped).
class LogWatch {
 public:
  explicit LogWatch(fs::path path) : path_(std::move(path)) {}
  /// True once `text` was seen in the file.
  bool Saw(const std::string& text) {
    // A text once seen is answered from memory, without opening the file again.
    if (seen_.count(text)) return true;
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(scanned_));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only complete lines are taken; a last line without its newline is read again by the next
    // call. With "a\nbc" the offset moves on by 2 and "bc" waits, so a text is not missed because
    // it was half written.
    const std::size_t lastNewline = chunk.rfind('\n');
    if (lastNewline != std::string::npos) {
      pending_ += chunk.substr(0, lastNewline + 1);
      scanned_ += lastNewline + 1;
    }
    // Reading uses up the new lines, so they are searched for the texts of earlier calls as well;
    // otherwise asking for one text would lose another. A new text is looked for only in lines not
    // yet read, so it should be asked for from the first poll on.
    for (const std::string& wanted : wanted_) {
      if (pending_.find(wanted) != std::string::npos) seen_.insert(wanted);
    }
    if (pending_.find(text) != std::string::npos) seen_.insert(text);
    pending_.clear();
    if (std::find(wanted_.begin(), wanted_.end(), text) == wanted_.end()) wanted_.push_back(text);
    return seen_.count(text) > 0;
  }

 private:
  fs::path path_;
  // Offset in the file just past the last complete line read.
  std::size_t scanned_ = 0;
  std::string pending_;
  std::vector<std::string> wanted_;
  std::set<std::string> seen_;
};

/// The resident memory of a process in KiB (0 when unknown).
long ResidentKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // Skips the six characters of "VmRSS:"; atol passes over the blanks and stops before the unit,
    // so "VmRSS:  10240 kB" gives 10240. A process that is gone has no such file and ends in the 0
    // below.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

/// Every saved match result of the server's database, opened read only.
std::vector<SavedResult> ReadResults(const fs::path& database, std::string& error) {
  std::vector<SavedResult> rows;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + database.string() + "?mode=ro";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close. SQLite usually gives a
    // handle even when opening fails, and closing a null one does nothing.
    error = db ? sqlite3_errmsg(db) : "cannot open the database";
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT user_id, result_key, room_id, won, placement, xp_delta FROM match_results", -1,
                         &query, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  const auto text = [&](int column) {
    // SQLite gives a null pointer for an SQL NULL, which becomes an empty string here.
    const unsigned char* value = sqlite3_column_text(query, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  while (sqlite3_step(query) == SQLITE_ROW) {
    // The column numbers follow the order in the SELECT above; change both together.
    rows.push_back({text(0), text(1), text(2), sqlite3_column_int(query, 3) != 0, sqlite3_column_int(query, 4),
                    sqlite3_column_int(query, 5)});
  }
  // The statement goes first, since sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(query);
  sqlite3_close(db);
  return rows;
}

// One headless client and what the run learns about it. The name is also that of its data folder
// and its two log files.
struct Client {
  std::string name;
  fs::path dataDir, out, err;
  ChildProcess process;
  std::unique_ptr<LogWatch> log;
  double landedAt = 0;  ///< steady seconds since the start when it landed (0: not yet)
  // Wall-clock time, unlike landedAt, because it is compared with times from the relay's clock; 0
  // unless this client was killed.
  double killedAtUtc = 0;
  // Set from the client's log, and only in the kill scenarios; it stays false in other runs.
  bool authority = false;
};

}  // namespace

// Goes through set-up, server start, client start, a polling loop, shutdown, checks and report, in
// that order. The exit status is 0 for help or when all checks pass, 2 when the arguments or the
// set-up are refused before a process starts, and 1 for a failure after that.
int main(int argc, char** argv) {
  const OnlineRunOptions options = ParseOnlineRunOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::cout << OnlineRunUsage();
    return 0;
  }
  if (!options.error.empty()) {
    std::cerr << "online-run: " << options.error << "\n" << OnlineRunUsage();
    return 2;
  }
  const fs::path build = fs::absolute(options.buildDir);
  const fs::path serverBinary = build / "backend/service/zor-server";
  const fs::path clientBinary = build / "app/zor";
  // Both programs are looked for before the run folder is touched, so a missing build does not
  // cost the results of the last run.
  for (const auto& binary : {serverBinary, clientBinary}) {
    if (!fs::exists(binary)) {
      std::cerr << "online-run: " << binary.string() << " is missing (build first)\n";
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A write to a connection the other side has closed then returns an error, where the default
  // action would end this process.
  std::signal(SIGPIPE, SIG_IGN);
  std::cout.setf(std::ios::unitbuf);  // progress lines show at once, also into a file

  // A fresh folder: server data, certificates, one data folder and one log pair per process.
  const fs::path root = options.runDir.empty() ? build / "run-online" : fs::absolute(options.runDir);
  std::error_code ec;
  // Only a folder an earlier run made (it carries the marker) is removed; anything else is left alone.
  const fs::path marker = root / ".online-run";
  // An empty folder is accepted without the marker, as there is nothing in it to lose.
  if (fs::exists(root) && !fs::is_empty(root, ec) && !fs::exists(marker)) {
    std::cerr << "online-run: " << root.string() << " exists and was not made by online-run; not removing it\n";
    return 2;
  }
  fs::remove_all(root, ec);
  fs::create_directories(root / "server", ec);
  fs::create_directories(root / "certs", ec);
  // The marker is written before the certificates and before a process starts, so a run that
  // breaks off later still leaves a folder the next one may replace.
  if (!ec) WriteFile(marker, "made by online-run\n", fs::perms::owner_read | fs::perms::owner_write);
  if (ec) {
    std::cerr << "online-run: cannot make " << root.string() << ": " << ec.message() << "\n";
    return 2;
  }
  engine::testing::TestCertificates certificates;
  const fs::path caFile = root / "certs/ca.pem", certFile = root / "certs/server.pem", keyFile = root / "certs/server.key";
  // The two certificates may be read by everyone, the private key by its owner only.
  if (!WriteFile(caFile, certificates.caCertificatePem(), fs::perms::owner_read | fs::perms::owner_write |
                                                                fs::perms::group_read | fs::perms::others_read) ||
      !WriteFile(certFile, certificates.serverCertificatePem(),
                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read) ||
      !WriteFile(keyFile, certificates.serverKeyPem(), fs::perms::owner_read | fs::perms::owner_write)) {
    std::cerr << "online-run: cannot write the certificates under " << root.string() << "\n";
    return 2;
  }

  // The steady clock does not jump when the system time is set. The deadline counts from here, so
  // it includes the start of the server and the clients.
  const auto started = Clock::now();
  const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(options.deadlineSeconds * 1000));
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  const bool malformed = options.fault == "malformed";
  // Both scenarios with a peer: it is one more member of the room.
  const bool spoof = options.fault == "spoof" || malformed;
  // The spoof scenario's peer is one more member of the room.
  const int members = options.clients + (spoof ? 1 : 0);

  ChildProcess server;
  std::string error;
  const fs::path serverOut = root / "server.out", serverErr = root / "server.log";
  // Port 0 lets the system pick a free port for each service, so the real numbers have to be read
  // from the server's output.
  if (!server.Start({serverBinary.string(), "--listen", "127.0.0.1", "--port", "0", "--relay-port", "0",
                     "--relay-tls-cert", certFile.string(), "--relay-tls-key", keyFile.string(), "--match-min-players",
                     std::to_string(members), "--data-dir", (root / "server").string()},
                    serverOut.string(), serverErr.string(), error)) {
    std::cerr << "online-run: " << error << "\n";
    return 1;
  }
  ServerPorts ports;
  while (!(ports.api && ports.relay)) {
    // The wait ends when the server dies, on a signal or after 15 s. Its error log is shown
    // because its ready lines did not arrive.
    if (!server.Running() || g_stop.load() || elapsed() > 15) {
      std::cerr << "online-run: zor-server did not report its ports; its log:\n" << ReadFile(serverErr);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The whole output is parsed anew each time, so it does not matter whether the two lines
    // arrive together.
    ports = ParseServerPorts(ReadFile(serverOut));
  }
  std::cout << fmt::format("online-run: zor-server on 127.0.0.1, API port {}, relay port {} (wss)\n", ports.api,
                           ports.relay);
  const long serverRssAtStart = ResidentKib(server.pid());

  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 1; i <= options.clients; ++i) {
    auto c = std::make_unique<Client>();
    c->name = fmt::format("client-{}", i);
    c->dataDir = root / c->name;
    c->out = root / (c->name + ".out");
    c->err = root / (c->name + ".log");
    fs::create_directories(c->dataDir, ec);
    // The progress lines are watched in the error log; the account is read from the .out file
    // after the run.
    c->log = std::make_unique<LogWatch>(c->err);
    if (!c->process.Start({clientBinary.string(), "--headless", "--scene", "Lobby", "--until-finished", "--tap",
                           "Continue", "--tap", "Start", "--qam-api-origin",
                           fmt::format("http://127.0.0.1:{}", ports.api), "--ca-file", caFile.string(), "--data-dir",
                           c->dataDir.string()},
                          c->out.string(), c->err.string(), error)) {
      std::cerr << "online-run: " << error << "\n";
      return 1;
    }
    clients.push_back(std::move(c));
  }
  std::cout << fmt::format("online-run: {} clients started{}\n", clients.size(),
                           options.fault.empty() ? "" : ", fault scenario " + options.fault);

  SpoofPeer peer;
  // The peer moves on by at most one step per round of the loop below: Room, Joined, Spoofed,
  // Left. Without a peer scenario the value stays at Queue, and the branches that use it are
  // closed by `spoof`.
  enum class PeerStep { Queue, Room, Joined, Spoofed, Left } peerStep = PeerStep::Queue;
  std::map<std::string, std::int64_t> expectedDrops;
  // Seconds as elapsed() gives them, while peerLeftUtc is wall-clock time for the comparison with
  // the relay's clock.
  double peerLeaveAt = 0;
  double peerLeftUtc = 0;
  std::vector<SpoofPeer::CaseResult> cases;
  long peerRssBefore = 0, peerRssAfter = 0;
  if (spoof) {
    if (!peer.SignInAndQueue(ports.api, error)) {
      std::cerr << "online-run: the test peer: " << error << "\n";
      return 1;
    }
    peerStep = PeerStep::Room;
  }
  // One landed client is enough: it shows that the match is under way, and the peer starts sending
  // then.
  const auto firstLanded = [&] {
    for (auto& c : clients)
      if (c->log->Saw("ZOR Match stage: local player landed")) return true;
    return false;
  };

  // Until every client has ended (or the deadline, or a signal).
  Client* victim = nullptr;
  bool timedOut = false;
  for (;;) {
    bool running = false;
    // Running() stands first in the `||`, so each client is asked in each round, even after one
    // was found running.
    for (auto& c : clients) running = c->process.Running() || running;
    if (!running) break;
    if (g_stop.load() || Clock::now() >= deadline) {
      // A signal ends the loop too but is not a timeout; it is handled on its own after the
      // children have stopped.
      timedOut = !g_stop.load();
      break;
    }
    // PollRoom stands last, so the API is asked only while the peer waits for its room.
    if (spoof && peerStep == PeerStep::Room && !peer.PollRoom().empty()) {
      // It joins after every client, so that a client is the bot authority.
      const auto rooms = ParseRelayRooms(ReadFile(serverErr));
      const auto room = rooms.find(peer.roomId());
      // The list holds different users, so a client that reconnected does not stand in for one
      // still to come. With 4 clients the peer waits for 4 ids.
      if (room != rooms.end() && static_cast<int>(room->second.joined.size()) >= options.clients) {
        if (!peer.Join(ports.relay, caFile.string(), error)) {
          // Leaving the loop stops the clients below, and since the peer did not reach Left, the
          // run gets a failed check for it.
          std::cerr << "online-run: the test peer: " << error << "\n";
          break;
        }
        peerStep = PeerStep::Joined;
        std::cout << fmt::format("online-run: test peer {} joined room {}\n", peer.userId(), peer.roomId());
      }
    } else if (spoof && peerStep == PeerStep::Joined && firstLanded()) {
      auto rooms = ParseRelayRooms(ReadFile(serverErr));
      const auto& joined = rooms[peer.roomId()].joined;
      // The peer entered after the clients, so the first user who joined is a client and not the
      // peer itself.
      const std::string victimId = joined.empty() ? std::string() : joined.front();
      if (malformed) {
        // Memory is read right before and right after the cases, so the difference covers little
        // else. SendMalformed holds up this loop until its last case is answered.
        peerRssBefore = ResidentKib(server.pid());
        cases = peer.SendMalformed(ports.relay, caFile.string());
        peerRssAfter = ResidentKib(server.pid());
        // The last entry is the closing test that the relay still serves, not a case that was
        // sent; 15 entries make 14 cases.
        std::cout << fmt::format("online-run: malformed-input peer sent {} cases\n", cases.size() - 1);
      } else {
        expectedDrops = peer.SendSpoofs(victimId);
        std::int64_t sent = 0;
        for (const auto& [reason, count] : expectedDrops) sent += count;
        std::cout << fmt::format("online-run: spoofing peer sent {} records in the name of {} or without the right\n",
                                 sent, victimId);
      }
      // The peer leaves two seconds later, in a later round, so the loop goes on watching the
      // clients meanwhile.
      peerLeaveAt = elapsed() + 2.0;
      peerStep = PeerStep::Spoofed;
    } else if (spoof && peerStep == PeerStep::Spoofed && elapsed() >= peerLeaveAt) {
      peer.Leave();
      peerLeftUtc = UtcNow();
      peerStep = PeerStep::Left;
      std::cout << "online-run: test peer left\n";
    }
    // Only the kill scenarios come here, and only until one client has been killed.
    if (!options.fault.empty() && !spoof && !victim) {
      for (auto& c : clients) {
        // Both facts stay once seen. landedAt is the time of the round that found the line, so it
        // can be a little late, but not early.
        if (!c->authority) c->authority = c->log->Saw("this client is bot authority");
        if (!c->landedAt && c->log->Saw("ZOR Match stage: local player landed")) c->landedAt = elapsed();
      }
      // Any kill scenario other than kill-authority takes a client whose log has not named it the
      // authority by the time it is due.
      const bool wantAuthority = options.fault == "kill-authority";
      for (auto& c : clients) {
        // A client seen landing at 42.0 s is due in the first round at 52.0 s or later; the first
        // one in start order that fits is taken.
        if (c->authority != wantAuthority || !c->landedAt || elapsed() - c->landedAt < 10.0) continue;
        // Ten seconds after it landed: killed outright, as a crash or a lost device would end it.
        victim = c.get();
        // Noted before the signal is sent, so the delay reported later counts from no later than
        // the kill.
        victim->killedAtUtc = UtcNow();
        victim->process.Signal(SIGKILL);
        std::cout << fmt::format("online-run: {} ({}) killed 10 s after it landed\n", victim->name,
                                 wantAuthority ? "the bot authority" : "not the authority");
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (auto& c : clients) c->process.Stop();
  // Read before Stop(), because the entry under /proc goes away with the process.
  const long serverRssAtEnd = ResidentKib(server.pid());
  server.Stop();
  const double wallSeconds = elapsed();
  // An interrupted run is not checked, since its clients did not get to finish.
  if (g_stop.load()) {
    std::cerr << "online-run: stopped by a signal; its children were stopped\n";
    return 1;
  }

  // What the run left.
  OnlineRunFacts facts;
  facts.connectionsAllowed = members;
  if (spoof) {
    facts.extraHumans = 1;
    facts.peerIds = {peer.userId()};
    facts.expectedDrops = expectedDrops;
    if (malformed) {
      // Each case answered without a close was dropped and counted, and so was the binary frame (closed with 1003).
      std::int64_t counted = 0;
      // When all is as expected this gives 10: nine cases that were dropped and the binary frame.
      // The closing entry says "open" or "refused" and adds nothing.
      for (const auto& c : cases) counted += c.outcome == "dropped" || c.outcome == "closed 1003" ? 1 : 0;
      facts.expectedMalformedDrops = counted;
    }
  }
  for (auto& c : clients) {
    ClientRun run;
    run.name = c->name;
    run.exitStatus = c->process.ExitStatus();
    // `victim` is null unless a client was killed, so in other runs no client is marked.
    run.killedOnPurpose = c.get() == victim;
    run.wasAuthority = c->authority;
    // A killed client could not finish its output, so its account stays empty and is not parsed.
    if (!run.killedOnPurpose) run.account = Zor::App::MatchReport::ParseOnline(ReadFile(c->out));
    facts.clients.push_back(std::move(run));
  }
  std::string dbError;
  facts.results = ReadResults(root / "server/game_api.sqlite3", dbError);
  facts.rooms = ParseRelayRooms(ReadFile(serverErr));
  std::vector<Check> checks = CheckOnlineRun(facts);
  if (malformed) {
    // Starting from `!cases.empty()` keeps a run that sent nothing from passing. Each unexpected
    // answer is added to the detail, so one failed check names them all.
    Check answered{"the relay answered each malformed, oversize and flooding case as it must", !cases.empty(), ""};
    for (const auto& c : cases) {
      answered.pass = answered.pass && c.expected;
      if (!c.expected) answered.detail += c.name + ": " + c.outcome + "; ";
    }
    if (answered.pass) answered.detail = fmt::format("{} cases", cases.size());
    checks.push_back(answered);
  }
  // This finding and the two below go in front of the list, so they are printed above the results
  // of CheckOnlineRun.
  if (spoof && peerStep != PeerStep::Left) {
    checks.insert(checks.begin(), {"the spoofing peer joined, sent its records and left", false, "it did not"});
  }
  if (timedOut) checks.insert(checks.begin(), {"every client finished before the deadline", false,
                                               fmt::format("{:.0f} s passed", options.deadlineSeconds)});
  for (const auto& run : facts.clients) {
    // A client without an exit status is passed over here. Only the first failing client is named,
    // because of the break.
    if (!run.killedOnPurpose && run.exitStatus && *run.exitStatus != 0) {
      checks.insert(checks.begin(), {"every client exited 0", false,
                                     fmt::format("{} exited {}", run.name, *run.exitStatus)});
      break;
    }
  }
  if (!dbError.empty()) checks.push_back({"the server's database could be read", false, dbError});

  // The account.
  const ClientRun* reference = nullptr;
  for (const auto& run : facts.clients)
    if (run.account) {
      reference = &run;
      break;
    }
  std::cout << "Online run account\n";
  if (reference) {
    const auto& a = *reference->account;
    std::cout << fmt::format("  room: {}\n", a.roomId);
    std::cout << fmt::format("  humans: {}{}\n", facts.clients.size() + facts.peerIds.size(),
                             spoof ? " (the clients and the test peer " + peer.userId() + ")" : "");
    // facts.clients was filled in the order of `clients`, so one index names the same client in
    // both.
    for (std::size_t i = 0; i < facts.clients.size(); ++i) {
      const auto& run = facts.clients[i];
      const auto& c = *clients[i];
      if (!run.account) {
        std::cout << fmt::format("    {}: {}, no account, CPU {:.1f} s\n", run.name,
                                 run.killedOnPurpose ? "killed on purpose" : "exited " +
                                 std::to_string(run.exitStatus.value_or(-1)), c.process.CpuSeconds());
        continue;
      }
      const auto& ra = *run.account;
      std::cout << fmt::format("    {}: user {}{}, placement {}, saved result: {}; CPU {:.1f} s\n", run.name, ra.userId,
                               ra.botAuthority ? " (bot authority)" : "", ra.placement, ra.saved,
                               c.process.CpuSeconds());
    }
    int bots = 0;
    for (const auto& run : facts.clients)
      if (run.account && run.account->botAuthority) bots = run.account->botsSpawned;
    // The authority knows how many bots it spawned. If it left no account, as after being killed,
    // the bots seen by the reference client are counted.
    if (!bots) bots = static_cast<int>(a.remoteBots.size());
    std::cout << fmt::format("  bots: {}\n", bots);
    // Takes the last entry as the latest elimination, so it relies on the list being in order of
    // time.
    const double matchSeconds = a.eliminations.empty() ? 0.0 : a.eliminations.back().relaySeconds;
    std::cout << fmt::format("  match: {:.1f} s on the relay's clock to the last elimination; wall {:.1f} s\n",
                             matchSeconds, wallSeconds);
    std::cout << fmt::format("  eliminations ({}), relay seconds since its clock started:\n", a.eliminations.size());
    for (const auto& e : a.eliminations) {
      std::cout << fmt::format("    {:7.1f} s  {} eliminated by {}\n", e.relaySeconds, e.victim,
                               e.killer.empty() ? std::string("nobody (\"\")") : e.killer);
    }
    std::cout << fmt::format("  winner: {}\n", a.winner.empty() ? std::string("none") : a.winner);
    if (victim) {
      const std::string killedUser = [&] {
        // The victim printed nothing: its id is the room member the others saw eliminated and nobody names.
        for (const auto& e : a.eliminations) {
          // Known means that a client with an account has this id. Bots are told apart by their
          // "bot:" prefix, and a test peer cannot be mistaken for the victim, as clients are
          // killed only in runs without one.
          bool known = false;
          for (const auto& run : facts.clients) known = known || (run.account && run.account->userId == e.victim);
          if (!known && e.victim.rfind("bot:", 0) != 0) return e.victim;
        }
        return std::string();
      }();
      for (const auto& e : a.eliminations) {
        if (!killedUser.empty() && e.victim == killedUser) {
          // Adds the relay seconds to the clock's start to get wall-clock time. With a start at
          // 1000.0, an elimination at 95.0 and the kill at 1080.0 it prints 15.0 s.
          std::cout << fmt::format("  {} ({}) eliminated {:.1f} s after the kill, killer \"{}\"\n", victim->name,
                                   killedUser, a.clockStartedAt + e.relaySeconds - victim->killedAtUtc, e.killer);
        }
      }
    }
  }
  // peerLeftUtc is above 0 only when the peer did leave, so no delay is worked out from a time
  // that was not set.
  if (reference && spoof && peerLeftUtc > 0) {
    const auto& a = *reference->account;
    for (const auto& e : a.eliminations) {
      if (e.victim == peer.userId()) {
        std::cout << fmt::format("  test peer eliminated {:.1f} s after it left, killer \"{}\"\n",
                                 a.clockStartedAt + e.relaySeconds - peerLeftUtc, e.killer);
      }
    }
  }
  if (malformed) {
    std::cout << "  malformed-input peer's cases:\n";
    for (const auto& c : cases) std::cout << fmt::format("    {}: {}\n", c.name, c.outcome);
    std::cout << fmt::format("  relay resident memory: {} KiB before the cases, {} KiB after\n", peerRssBefore,
                             peerRssAfter);
  }
  for (const auto& [id, room] : facts.rooms) {
    std::cout << fmt::format("  relay room {}: {}; at most {} connected\n", id,
                             room.closed ? room.closing : std::string("no closing line"), room.mostConnected);
  }
  std::cout << fmt::format("  relay resident memory: {} KiB at the start, {} KiB at the end\n", serverRssAtStart,
                           serverRssAtEnd);
  std::cout << fmt::format("  logs: {}\n", root.string());

  bool allPass = true;
  std::cout << "Checks\n";
  for (const auto& check : checks) {
    // One failure settles the result, but the loop goes on so that each check is printed.
    allPass = allPass && check.pass;
    std::cout << fmt::format("  {}: {} ({})\n", check.pass ? "pass" : "FAIL", check.name, check.detail);
  }
  std::cout << (allPass ? "online-run: all checks passed\n" : "online-run: a check failed\n");
  return allPass ? 0 : 1;
}
