// The match relay under load: zor-server as a child process on 127.0.0.1 and clients that sign in as guests, are
// matched into rooms of 32 through the game API and join the relay (wss, and ws for comparison). Each client sends 12
// snapshots, 2 shots, 1 damage and 2 zone probes a second; each room's bot authority also sends 28 bot snapshots at
// 10 Hz. Latency runs from the sender's UTC stamp to receipt at two sampled peers per room. The clients' connections
// are driven by a RelayLoadGenerator: a few event-loop threads for all of them.
//
// ZOR_BENCH_RELAY_SECONDS sets the measured time of a run (60 by default); ZOR_BENCH_RELAY_SATURATION the room
// counts the saturation run tries in turn ("10,20,30,40,50,60,80,100,120" by default, 15 s each);
// ZOR_BENCH_RELAY_THREADS the generator's threads (8 by default). ZOR_BENCH_RELAY_SERVER_CPUS and
// ZOR_BENCH_RELAY_GENERATOR_CPUS ("0-7", "8-14,15") pin the relay and the generator to their own cores. The label
// tells how the cores were shared: relay_cores and generator_cores are each side's CPU over the measured time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/testing/TestCertificates.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkMessageKeys.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSnapshotBatch.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"
#include "networking/wire/NetworkWireCodec.h"
#include "tools/online-run/ChildProcess.h"
#include "tools/online-run/ServerLog.h"
#include "tools/online-run/SpoofPeer.h"
#include "bench/LoadClients.h"
#include "bench/RelayLoadGenerator.h"

namespace {

namespace fs = std::filesystem;
using Zor::Tools::ChildProcess;
using Zor::Tools::SpoofPeer;
using Keys = Zor::Networking::NetworkMessageKeys;
using Codec = Zor::Networking::NetworkWireCodec;
using SteadyClock = std::chrono::steady_clock;

constexpr int kRoomSize = 32;
constexpr int kBots = 28;
constexpr int kSampledPerRoom = 2;

double UtcNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

double EnvSeconds(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value && std::atof(value) > 0 ? std::atof(value) : fallback;
}

// This process's user and system CPU seconds: the load generator's share of the machine.
double OwnCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int GeneratorThreads() {
  const char* value = std::getenv("ZOR_BENCH_RELAY_THREADS");
  return value && std::atoi(value) > 0 ? std::atoi(value) : 8;
}

// The cores of a list such as "0-7,12" in the environment variable `name`; none when it is unset or empty.
std::optional<cpu_set_t> CpusOf(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::istringstream in(value);
  for (std::string part; std::getline(in, part, ',');) {
    const auto dash = part.find('-');
    const int first = std::atoi(part.c_str());
    const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
    for (int cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &set);
  }
  return set;
}

// Pins the calling thread (and the threads and processes it starts from now on) to `cpus`, when given.
void PinTo(const std::optional<cpu_set_t>& cpus) {
  if (cpus && ::sched_setaffinity(0, sizeof(cpu_set_t), &*cpus) != 0) {
    std::fprintf(stderr, "bench_relay: could not pin to the cores asked for\n");
  }
}

// How the machine's cores were shared in a run: the online count, each side's pinning and the load average.
std::string CoreSharing() {
  const auto pinned = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value && *value ? value : "any");
  };
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  char text[200];
  std::snprintf(text, sizeof text, "%ld cores online, relay on cores %s, generator on cores %s, load average %.1f",
                ::sysconf(_SC_NPROCESSORS_ONLN), pinned("ZOR_BENCH_RELAY_SERVER_CPUS").c_str(),
                pinned("ZOR_BENCH_RELAY_GENERATOR_CPUS").c_str(), load);
  return text;
}

// zor-server with a throw-away folder, certificates and log; stopped (by its pid) and the folder removed at the end.
class Server {
 public:
  bool Start(bool tls, std::string& error) {
    root_ = fs::temp_directory_path() / ("zor-bench-relay-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "server");
    caFile_.clear();
    std::vector<std::string> args = {ServerBinary(), "--listen", "127.0.0.1", "--port", "0", "--relay-port", "0",
                                     "--match-min-players", std::to_string(kRoomSize), "--data-dir",
                                     (root_ / "server").string()};
    if (tls) {
      caFile_ = (root_ / "ca.pem").string();
      WriteFile(caFile_, certificates_.caCertificatePem());
      WriteFile(root_ / "server.pem", certificates_.serverCertificatePem());
      WriteFile(root_ / "server.key", certificates_.serverKeyPem());
      fs::permissions(root_ / "server.key", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
      args.insert(args.end(), {"--relay-tls-cert", (root_ / "server.pem").string(), "--relay-tls-key",
                               (root_ / "server.key").string()});
    }
    // The relay inherits the cores of the thread that starts it; the generator's threads start after, on theirs.
    PinTo(CpusOf("ZOR_BENCH_RELAY_SERVER_CPUS"));
    const bool started = process_.Start(args, (root_ / "server.out").string(), (root_ / "server.log").string(), error);
    PinTo(CpusOf("ZOR_BENCH_RELAY_GENERATOR_CPUS"));
    if (!started) return false;
    const auto until = SteadyClock::now() + std::chrono::seconds(15);
    while (!(ports_.api && ports_.relay)) {
      if (!process_.Running() || SteadyClock::now() > until) {
        error = "zor-server did not report its ports: " + ReadFile(root_ / "server.log");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ports_ = Zor::Tools::ParseServerPorts(ReadFile(root_ / "server.out"));
    }
    return true;
  }
  /// Stops it and returns the relay's rooms of its log.
  std::map<std::string, Zor::Tools::RelayRoomLog> Stop() {
    process_.Stop();
    return Zor::Tools::ParseRelayRooms(ReadFile(root_ / "server.log"));
  }
  ~Server() {
    process_.Stop();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  /// User and system CPU seconds so far.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(process_.pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  double ResidentMb() const {
    std::ifstream in("/proc/" + std::to_string(process_.pid()) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
  }
  int apiPort() const { return ports_.api; }
  int relayPort() const { return ports_.relay; }
  const std::string& caFile() const { return caFile_; }

 private:
  static std::string ServerBinary() {
    if (const char* path = std::getenv("ZOR_SERVER")) return path;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "backend/service/zor-server").string();
  }

  engine::testing::TestCertificates certificates_;
  ChildProcess process_;
  Zor::Tools::ServerPorts ports_;
  fs::path root_;
  std::string caFile_;
};

// What one sampled peer measured, written on its connection's thread.
struct Sample {
  std::mutex mutex;
  Zor::Bench::Latencies fire, snapshot;
};

struct Client {
  SpoofPeer guest;  // signs in and queues through the API; its connection is the generator's
  int room = 0;
  std::string roomId;
  bool authority = false;
  std::string target;  // the member it damages
  std::atomic<std::uint64_t> framesIn{0}, bytesIn{0};
  std::atomic<std::uint64_t> sent{0};
  std::atomic<double> activeAt{0};  // UTC seconds the relay's match turns active (clock start and countdown), once known
  // Next send of each kind, in seconds of the load's clock; staggered per client.
  double snapshotDue = 0, fireDue = 0, damageDue = 0, zoneDue = 0, botsDue = 0;
  int botTurn = 0;
  std::unique_ptr<Sample> sample;
};

struct Figures {
  double seconds = 0;
  int rooms = 0, connections = 0, open = 0, generatorThreads = 0;
  double inboundPerSecond = 0, framesOutPerSecond = 0, mbOutPerSecond = 0;
  double fireP50 = 0, fireP99 = 0, fireP999 = 0, snapshotP99 = 0;
  double generatorCores = 0;
  double relayCores = 0, relayMbBefore = 0, relayMbAfter = 0;
  double connectSeconds = 0, signInSeconds = 0;
  std::size_t mostQueued = 0;
  std::int64_t relayReceived = 0, relayDropped = 0;
  std::string drops;
  std::string error;
};

template <class Work>
void InParallel(int count, int threads, const Work& work) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = next++; i < count; i = next++) work(i);
    });
  }
  for (auto& thread : pool) thread.join();
}

// What a client does with each message it receives: counts it, learns its room's bot authority and when the match
// turns active, and at a sampled peer measures fire and snapshot latency.
void Receive(Client& c, std::string_view text, std::mutex& authorityMutex,
             std::map<std::string, std::string>& authorities) {
  c.framesIn.fetch_add(1, std::memory_order_relaxed);
  c.bytesIn.fetch_add(text.size(), std::memory_order_relaxed);
  // The relay's envelopes name their type first: the head of a message tells whether it is news.
  const std::string_view head = text.substr(0, 48);
  const bool news = head.find("\"bot_authority\"") != std::string_view::npos ||
                    (c.activeAt == 0 && head.find("\"world_state\"") != std::string_view::npos);
  if (!c.sample && !news) return;
  const double now = UtcNow();
  Zor::Networking::NetworkEnvelope envelope;
  if (!Codec::Decode(text, envelope)) return;
  if (envelope.type == Keys::BotAuthority) {
    Zor::Networking::NetworkBotAuthorityEvent event;
    Codec::Decode(envelope.payload, event);
    std::lock_guard lock(authorityMutex);
    authorities[c.roomId] = event.playerId;
  } else if (envelope.type == Keys::WorldState) {
    Zor::Networking::NetworkWorldState world;
    Codec::Decode(envelope.payload, world);
    if (world.startedAt > 0) c.activeAt = world.startedAt + world.countdownSeconds;
  } else if (c.sample && envelope.type == Keys::Fire) {
    Zor::Networking::NetworkFireEvent fire;
    Codec::Decode(envelope.payload, fire);
    std::lock_guard lock(c.sample->mutex);
    c.sample->fire.ms.push_back((now - fire.timestamp) * 1000.0);
  } else if (c.sample && envelope.type == Keys::SnapshotBatch) {
    Zor::Networking::NetworkSnapshotBatch batch;
    Codec::Decode(envelope.payload, batch);
    if (!batch.snapshots) return;
    std::lock_guard lock(c.sample->mutex);
    for (const auto& s : *batch.snapshots) {
      if (s.playerId.rfind("bot:", 0) != 0) c.sample->snapshot.ms.push_back((now - s.sentAt) * 1000.0);
    }
  }
}

// Signs in rooms * 32 guests, matches them into rooms through the API and connects them all at once (the connect
// storm: every handshake with its token and room checked by the relay).
bool SetUp(Server& server, int rooms, std::vector<std::unique_ptr<Client>>& clients, Zor::Bench::RelayLoadGenerator& load,
           Figures& figures, std::mutex& authorityMutex, std::map<std::string, std::string>& authorities) {
  const int count = rooms * kRoomSize;
  for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<Client>());
  std::atomic<int> failures{0};
  std::mutex errorMutex;
  const auto signInStart = SteadyClock::now();
  InParallel(count, 16, [&](int i) {
    std::string error;
    if (!clients[i]->guest.SignInAndQueue(server.apiPort(), error)) {
      ++failures;
      std::lock_guard lock(errorMutex);
      figures.error = error;
    }
  });
  if (failures) return false;
  InParallel(count, 16, [&](int i) {
    const auto until = SteadyClock::now() + std::chrono::seconds(60);
    while (clients[i]->guest.PollRoom().empty() && SteadyClock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    clients[i]->roomId = clients[i]->guest.roomId();
    if (clients[i]->roomId.empty()) ++failures;
  });
  figures.signInSeconds = std::chrono::duration<double>(SteadyClock::now() - signInStart).count();
  if (failures) {
    figures.error = std::to_string(failures.load()) + " guests were not matched";
    return false;
  }
  std::map<std::string, std::vector<Client*>> byRoom;
  for (auto& c : clients) byRoom[c->roomId].push_back(c.get());
  int index = 0;
  for (auto& [id, members] : byRoom) {
    if (members.size() != kRoomSize) {
      figures.error = "room " + id + " has " + std::to_string(members.size()) + " members";
      return false;
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
      members[m]->room = index;
      members[m]->target = members[(m + 1) % members.size()]->guest.userId();
      const double offset = static_cast<double>((index * kRoomSize + m) * 7919 % 1000) / 1000.0;
      members[m]->snapshotDue = offset / 12;
      members[m]->fireDue = members[m]->zoneDue = offset / 2;
      members[m]->damageDue = offset;
      members[m]->botsDue = offset / 10;
      if (m < kSampledPerRoom) members[m]->sample = std::make_unique<Sample>();
    }
    ++index;
  }
  figures.rooms = index;
  std::vector<Zor::Bench::RelayLoadGenerator::Target> targets;
  for (auto& c : clients) {
    targets.push_back({"/ws?matchId=" + c->roomId + "&snapshotBatch=1&combatAuthority=1", c->guest.token()});
  }
  const auto connectStart = SteadyClock::now();
  std::string error;
  const int upgraded = load.ConnectAll(
      targets,
      [&clients, &authorityMutex, &authorities](std::size_t i, std::string_view text) {
        Receive(*clients[i], text, authorityMutex, authorities);
      },
      std::chrono::seconds(30), error);
  figures.connectSeconds = std::chrono::duration<double>(SteadyClock::now() - connectStart).count();
  figures.connections = upgraded;
  if (upgraded != count) {
    figures.error = std::to_string(count - upgraded) + " connections were refused: " + error;
    return false;
  }
  const auto until = SteadyClock::now() + std::chrono::seconds(10);
  while (SteadyClock::now() < until) {
    {
      std::lock_guard lock(authorityMutex);
      if (static_cast<int>(authorities.size()) == figures.rooms) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(authorityMutex);
  for (auto& c : clients) c->authority = authorities[c->roomId] == c->guest.userId();
  return true;
}

// One client's sends due by `now` (seconds of the load's clock) on connection `index`.
void SendDue(Client& c, std::size_t index, double now, Zor::Bench::RelayLoadGenerator& load) {
  // A client that fell behind skips the sends it missed, as a client's frame loop would, instead of bursting them (a
  // burst would only meet the relay's rate limits).
  for (double* due : {&c.snapshotDue, &c.fireDue, &c.damageDue, &c.zoneDue, &c.botsDue}) {
    if (*due < now - 0.05) *due = now;
  }
  std::uint64_t sent = 0;
  if (now >= c.snapshotDue) {
    Zor::Networking::NetworkPlayerSnapshot s;
    s.playerId = c.guest.userId();
    s.matchId = c.roomId;
    s.position = {static_cast<float>(c.room % 50), 1.0f, static_cast<float>(std::fmod(now, 30.0))};
    s.health = 100;
    s.alive = true;
    s.sentAt = UtcNow();
    load.Send(index, Codec::EncodeMessage(Keys::Snapshot, s));
    c.snapshotDue += 1.0 / 12;
    ++sent;
  }
  if (now >= c.fireDue) {
    Zor::Networking::NetworkFireEvent f;
    f.playerId = c.guest.userId();
    f.origin = {0, 1.5f, 0};
    f.direction = {1, 0, 0};
    f.timestamp = UtcNow();
    load.Send(index, Codec::EncodeMessage(Keys::Fire, f));
    c.fireDue += 0.5;
    ++sent;
  }
  if (now >= c.damageDue) {
    Zor::Networking::NetworkDamageEvent d;
    d.attackerId = c.guest.userId();
    d.targetId = c.target;
    d.damage = 0.5f;
    d.timestamp = UtcNow();
    load.Send(index, Codec::EncodeMessage(Keys::Damage, d));
    c.damageDue += 1.0;
    ++sent;
  }
  // A client probes the zone only once the match is active.
  if (now >= c.zoneDue) {
    if (c.activeAt > 0 && UtcNow() >= c.activeAt) {
      load.Send(index, Codec::EncodeMessage(Keys::ZoneProbe, Zor::Networking::NetworkZoneProbe{c.guest.userId(), now}));
      ++sent;
    }
    c.zoneDue += 0.5;
  }
  if (c.authority && now >= c.botsDue) {
    for (int b = 1; b <= kBots; ++b) {
      Zor::Networking::NetworkPlayerSnapshot s;
      char id[16];
      std::snprintf(id, sizeof id, "bot:%03d", b);
      s.playerId = id;
      s.matchId = c.roomId;
      s.position = {static_cast<float>(b), 1.0f, static_cast<float>(c.botTurn % 100)};
      s.health = 100;
      s.alive = true;
      s.sentAt = UtcNow();
      load.Send(index, Codec::EncodeMessage(Keys::BotSnapshot, s));
    }
    ++c.botTurn;
    c.botsDue += 0.1;
    sent += kBots;
  }
  c.sent.fetch_add(sent, std::memory_order_relaxed);
}

// The load's clock runs on from `start`; every client sends what is due on a 5 ms step for `seconds`.
void SendLoad(std::vector<std::unique_ptr<Client>>& clients, Zor::Bench::RelayLoadGenerator& load,
              SteadyClock::time_point start, double seconds) {
  load.Run(start, seconds, std::chrono::milliseconds(5),
           [&](std::size_t i, double now) { SendDue(*clients[i], i, now, load); });
}

Figures Run(int rooms, bool tls, double seconds) {
  Figures figures;
  Server server;
  if (!server.Start(tls, figures.error)) return figures;
  std::vector<std::unique_ptr<Client>> clients;
  std::mutex authorityMutex;
  std::map<std::string, std::string> authorities;
  // Declared after what its threads read (the clients, the authorities), so it stops first.
  Zor::Bench::RelayLoadGenerator load(GeneratorThreads(), server.relayPort(), server.caFile());
  figures.generatorThreads = load.Threads();
  if (!SetUp(server, rooms, clients, load, figures, authorityMutex, authorities)) return figures;
  // The relay clock starts and counts down under load; the figures are of the active match only.
  const auto loadStart = SteadyClock::now();
  const auto warmUpEnd = SteadyClock::now() + std::chrono::seconds(40);
  for (;;) {
    double latest = 0;
    for (auto& c : clients) latest = c->activeAt == 0 ? 1e300 : std::max(latest, c->activeAt.load());
    if (UtcNow() > latest + 0.5) break;
    if (SteadyClock::now() > warmUpEnd) {
      figures.error = "the rooms did not turn active";
      return figures;
    }
    SendLoad(clients, load, loadStart, 1.0);
  }
  for (auto& c : clients) {
    c->framesIn = 0;
    c->bytesIn = 0;
    c->sent = 0;
    if (c->sample) {
      std::lock_guard lock(c->sample->mutex);
      c->sample->fire.ms.clear();
      c->sample->snapshot.ms.clear();
    }
  }
  std::fprintf(stderr, "bench_relay: measuring %d rooms for %.0f s\n", figures.rooms, seconds);
  figures.relayMbBefore = server.ResidentMb();
  const double cpuBefore = server.CpuSeconds();
  const double ownCpuBefore = OwnCpuSeconds();
  const auto start = SteadyClock::now();
  SendLoad(clients, load, loadStart, seconds);
  figures.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  figures.relayCores = (server.CpuSeconds() - cpuBefore) / figures.seconds;
  figures.generatorCores = (OwnCpuSeconds() - ownCpuBefore) / figures.seconds;
  figures.relayMbAfter = server.ResidentMb();
  figures.open = static_cast<int>(load.OpenCount());
  figures.mostQueued = load.MostQueued();
  Zor::Bench::Latencies fire, snapshot;
  std::uint64_t sent = 0, frames = 0, bytes = 0;
  for (auto& c : clients) {
    sent += c->sent;
    frames += c->framesIn;
    bytes += c->bytesIn;
    if (c->sample) {
      std::lock_guard lock(c->sample->mutex);
      fire.Add(c->sample->fire);
      snapshot.Add(c->sample->snapshot);
    }
  }
  fire.Sort();
  snapshot.Sort();
  figures.inboundPerSecond = static_cast<double>(sent) / figures.seconds;
  figures.framesOutPerSecond = static_cast<double>(frames) / figures.seconds;
  figures.mbOutPerSecond = static_cast<double>(bytes) / figures.seconds / 1e6;
  figures.fireP50 = fire.Percentile(0.5);
  figures.fireP99 = fire.Percentile(0.99);
  figures.fireP999 = fire.Percentile(0.999);
  figures.snapshotP99 = snapshot.Percentile(0.99);
  for (const auto& [id, room] : server.Stop()) {
    figures.relayReceived += room.received;
    figures.relayDropped += room.dropped;
    for (const auto& [reason, n] : room.drops) figures.drops += reason + " " + std::to_string(n) + "; ";
  }
  return figures;
}

void Report(benchmark::State& state, const Figures& f) {
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const std::pair<const char*, double> counters[] = {
      {"rooms", f.rooms},
      {"connections", f.connections},
      {"still_open", f.open},
      {"inbound_msg_s", f.inboundPerSecond},
      {"out_frames_s", f.framesOutPerSecond},
      {"out_MB_s", f.mbOutPerSecond},
      {"fire_p50_ms", f.fireP50},
      {"fire_p99_ms", f.fireP99},
      {"fire_p999_ms", f.fireP999},
      {"snap_p99_ms", f.snapshotP99},
      {"relay_cores", f.relayCores},
      {"relay_MB", f.relayMbAfter},
      {"generator_cores", f.generatorCores},
      {"generator_threads", f.generatorThreads},
      {"most_queued", static_cast<double>(f.mostQueued)},
      {"relay_dropped", static_cast<double>(f.relayDropped)},
      {"connect_s", f.connectSeconds},
      {"signin_s", f.signInSeconds}};
  for (const auto& [name, value] : counters) state.counters[name] = value;
  state.SetLabel(CoreSharing() + (f.drops.empty() ? "" : "; drops: " + f.drops));
}

// One room of 32 clients (arg 1: wss, 0: ws).
void BM_RelayOneRoom(benchmark::State& state) {
  for (auto _ : state) Report(state, Run(1, state.range(0) == 1, EnvSeconds("ZOR_BENCH_RELAY_SECONDS", 60)));
}
BENCHMARK(BM_RelayOneRoom)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 50 rooms at once (arg 1: wss, 0: ws): 1,600 connections; connect_s is the connect storm of their 1,600 handshakes.
void BM_RelayFiftyRooms(benchmark::State& state) {
  for (auto _ : state) Report(state, Run(50, state.range(0) == 1, EnvSeconds("ZOR_BENCH_RELAY_SECONDS", 60)));
}
BENCHMARK(BM_RelayFiftyRooms)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Saturation: the room counts in turn until fire p99 passes 50 ms or anything is dropped; reports the last that held.
void BM_RelaySaturation(benchmark::State& state) {
  const char* list = std::getenv("ZOR_BENCH_RELAY_SATURATION");
  std::vector<int> steps;
  std::istringstream in(list ? list : "10,20,30,40,50,60,80,100,120");
  for (std::string step; std::getline(in, step, ',');) steps.push_back(std::atoi(step.c_str()));
  for (auto _ : state) {
    Figures held;
    std::string tried;
    for (int rooms : steps) {
      const Figures f = Run(rooms, true, 15);
      tried += std::to_string(rooms) + ": " +
               (f.error.empty() ? "fire p99 " + std::to_string(f.fireP99) + " ms, dropped " +
                                      std::to_string(f.relayDropped) + ", inbound " +
                                      std::to_string(static_cast<long>(f.inboundPerSecond)) + "/s, relay " +
                                      std::to_string(f.relayCores) + " cores, generator " +
                                      std::to_string(f.generatorCores) + " cores (" +
                                      std::to_string(f.generatorCores / std::max(1, f.rooms)) + " a room)"
                                : f.error) +
               "; ";
      if (!f.error.empty() || f.fireP99 > 50 || f.relayDropped > 0 || f.open < f.connections) break;
      held = f;
    }
    Report(state, held);
    state.SetLabel(CoreSharing() + "; " + tried);
  }
}
BENCHMARK(BM_RelaySaturation)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
