// relay-probes: the relay test probes end to end, each client a `zor` process with its own data folder, read from
// their probe lines. Stops only its own children.
// - By default the local probe: zor-server with its relay in local test mode on 127.0.0.1 (port 0) and two headless
//   clients switched into the local probe ("stage5-a" and "stage5-b", one match). Passes when both log the connected
//   and remote lines (at least one remote player) and the screenshot line with the picture written, no FAIL line,
//   and the test token in no log.
// - With --online the online probe: zor-server with its game API and its relay over wss (a test CA), two guests
//   signed in and matched into one room through the API, and two clients switched into the online probe with their
//   tokens (tags "A" and "B", the test CA as --ca-file). Passes on both "QAM_STAGE16_RESULT PASS" lines, the pictures
//   written, and no token in a log.
//   relay-probes [--online] [--build-dir DIR (default "build")] [--run-dir DIR (default BUILD-DIR/relay-probes or
//                BUILD-DIR/relay-probes-online, made afresh)] [--deadline SECONDS (default 120)]
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/TestCertificates.h"
#include "tools/online-run/ChildProcess.h"
#include "tools/online-run/ServerLog.h"
#include "tools/online-run/SpoofPeer.h"
#include "tools/online-run/TextFile.h"
#include "tools/relay-probes/RelayProbeLog.h"

namespace fs = std::filesystem;
using Zor::Tools::ChildProcess;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }

std::string ReadFile(const fs::path& path) { return Zor::Tools::ReadTextFile(path); }

bool WriteFile(const fs::path& path, const std::string& text, fs::perms perms) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out) return false;
  }
  std::error_code ec;
  fs::permissions(path, perms, ec);
  return !ec;
}

struct Client {
  std::string name;    ///< player id (local) or tag (online)
  std::string secret;  ///< a token that must appear in no log
  fs::path dataDir, out, err, screenshot;
  ChildProcess process;
  Zor::Tools::RelayProbeOutcome outcome;

  void Read(bool online) {
    const std::string text = ReadFile(err) + ReadFile(out);
    outcome = online ? Zor::Tools::ParseOnlineProbeLog(text, name) : Zor::Tools::ParseRelayProbeLog(text, name);
  }
};

int Usage(const std::string& error) {
  if (!error.empty()) std::cerr << "relay-probes: " << error << "\n";
  std::cerr << "usage: relay-probes [--online] [--build-dir DIR] [--run-dir DIR] [--deadline SECONDS]\n";
  return 2;
}

/// A fresh random test token, so that a log holding it can only have logged it.
std::string RandomToken() {
  std::random_device device;
  return fmt::format("relay-probe-{:08x}{:08x}", device(), device());
}

}  // namespace

int main(int argc, char** argv) {
  fs::path build = "build", root;
  double deadlineSeconds = 120;
  bool online = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help") return Usage("");
    if (flag == "--online") {
      online = true;
      continue;
    }
    if (i + 1 >= argc) return Usage(flag + " needs a value");
    const std::string value = argv[++i];
    if (flag == "--build-dir") {
      build = value;
    } else if (flag == "--run-dir") {
      root = value;
    } else if (flag == "--deadline") {
      char* end = nullptr;
      deadlineSeconds = std::strtod(value.c_str(), &end);
      if (!end || *end || !(deadlineSeconds > 0 && deadlineSeconds <= 3600)) return Usage("bad --deadline " + value);
    } else {
      return Usage("unknown flag " + flag);
    }
  }
  if (root.empty()) root = build / (online ? "relay-probes-online" : "relay-probes");
  const fs::path serverBinary = build / "backend/service/zor-server";
  const fs::path clientBinary = build / "app/zor";
  for (const fs::path& binary : {serverBinary, clientBinary})
    if (!fs::exists(binary)) return Usage(binary.string() + " is missing; build first");
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "certs", ec);
  if (ec) return Usage("cannot make " + root.string() + ": " + ec.message());

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  const auto started = Clock::now();
  const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(deadlineSeconds * 1000));
  // No probe variable of the caller's shell reaches a child.
  const std::vector<std::string> dropped = {"QAM_STAGE5_", "QAM_STAGE16_"};

  const fs::path caFile = root / "certs/ca.pem", certFile = root / "certs/server.pem", keyFile = root / "certs/server.key";
  std::vector<std::string> serverArgs = {serverBinary.string(), "--listen", "127.0.0.1", "--port", "0",
                                         "--relay-port", "0", "--data-dir", (root / "server").string()};
  if (online) {
    engine::testing::TestCertificates certificates;
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    if (!WriteFile(caFile, certificates.caCertificatePem(), readable) ||
        !WriteFile(certFile, certificates.serverCertificatePem(), readable) ||
        !WriteFile(keyFile, certificates.serverKeyPem(), fs::perms::owner_read | fs::perms::owner_write))
      return Usage("cannot write the certificates under " + root.string());
    serverArgs.insert(serverArgs.end(), {"--relay-tls-cert", certFile.string(), "--relay-tls-key", keyFile.string(),
                                         "--match-min-players", "2"});
  } else {
    serverArgs.push_back("--relay-local-test");
  }

  ChildProcess server;
  std::string error;
  const fs::path serverOut = root / "server.out", serverErr = root / "server.log";
  if (!server.Start(serverArgs, ChildProcess::InheritedEnvironment(dropped, {}), serverOut.string(),
                    serverErr.string(), error)) {
    std::cerr << "relay-probes: " << error << "\n";
    return 1;
  }
  Zor::Tools::ServerPorts ports;
  while (!(ports.relay && ports.api)) {
    if (!server.Running() || g_stop.load() || Clock::now() - started > std::chrono::seconds(15)) {
      std::cerr << "relay-probes: zor-server did not report its ports; its log:\n" << ReadFile(serverErr);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ports = Zor::Tools::ParseServerPorts(ReadFile(serverOut));
  }
  std::cout << fmt::format("relay-probes: relay on 127.0.0.1:{} ({})\n", ports.relay,
                           online ? "wss, the test CA" : "ws, local test mode");

  std::vector<std::unique_ptr<Client>> clients;
  std::vector<std::vector<std::string>> environments;
  if (online) {
    // Two guests matched into one room through the API, as two devices would be.
    std::vector<std::unique_ptr<Zor::Tools::SpoofPeer>> guests;
    for (int i = 0; i < 2; ++i) {
      guests.push_back(std::make_unique<Zor::Tools::SpoofPeer>());
      if (!guests.back()->SignInAndQueue(ports.api, error)) {
        std::cerr << "relay-probes: " << error << "\n";
        return 1;
      }
    }
    std::string room;
    while (room.empty() || guests[1]->PollRoom() != room) {
      if (g_stop.load() || Clock::now() > deadline) {
        std::cerr << "relay-probes: the two guests were not matched into one room\n";
        return 1;
      }
      room = guests[0]->PollRoom();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int i = 0; i < 2; ++i) {
      auto c = std::make_unique<Client>();
      c->name = i == 0 ? "A" : "B";
      c->secret = guests[i]->token();
      c->dataDir = root / ("client-" + c->name);
      c->screenshot = root / ("client-" + c->name + ".png");
      environments.push_back(ChildProcess::InheritedEnvironment(
          dropped, {"QAM_STAGE16_PRODUCTION_TEST=1", "QAM_STAGE16_TOKEN=" + guests[i]->token(),
                    "QAM_STAGE16_USER_ID=" + guests[i]->userId(), "QAM_STAGE16_ROOM_ID=" + room,
                    "QAM_STAGE16_TAG=" + c->name, "QAM_STAGE16_SCREENSHOT=" + c->screenshot.string()}));
      clients.push_back(std::move(c));
    }
  } else {
    const std::string token = RandomToken();
    for (const char* player : {"stage5-a", "stage5-b"}) {
      auto c = std::make_unique<Client>();
      c->name = player;
      c->secret = token;
      c->dataDir = root / player;
      c->screenshot = root / (c->name + ".png");
      environments.push_back(ChildProcess::InheritedEnvironment(
          dropped, {"QAM_STAGE5_LOCAL_TEST=1", "QAM_STAGE5_PLAYER_ID=" + c->name,
                    "QAM_STAGE5_MATCH_ID=relay-probe-match", "QAM_STAGE5_TOKEN=" + token,
                    "QAM_STAGE5_SCREENSHOT=" + c->screenshot.string(),
                    fmt::format("QAM_STAGE5_RELAY_URL=ws://127.0.0.1:{}", ports.relay)}));
      clients.push_back(std::move(c));
    }
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    Client& c = *clients[i];
    c.out = root / (c.name + ".out");
    c.err = root / (c.name + ".log");
    fs::create_directories(c.dataDir, ec);
    // The first scene is the match: in local test mode the lobby's own game-session restore would sign the probe's
    // hosted-auth session out.
    std::vector<std::string> args = {clientBinary.string(), "--headless", "--scene", "Match", "--seconds",
                                     fmt::format("{}", static_cast<int>(deadlineSeconds) + 10), "--data-dir",
                                     c.dataDir.string()};
    if (online)
      args.insert(args.end(), {"--qam-api-origin", fmt::format("http://127.0.0.1:{}", ports.api), "--ca-file",
                               caFile.string()});
    if (!c.process.Start(args, environments[i], c.out.string(), c.err.string(), error)) {
      std::cerr << "relay-probes: " << error << "\n";
      return 1;
    }
  }

  // Until every client has finished its probe, or has ended without finishing it (it cannot any more).
  bool waiting = true;
  while (waiting && !g_stop.load() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    waiting = false;
    for (auto& c : clients) {
      c->Read(online);
      waiting = waiting || (!c->outcome.Finished(true) && c->process.Running());
    }
  }
  for (auto& c : clients) c->process.Stop();
  server.Stop();

  bool passed = true;
  for (auto& c : clients) {
    c->Read(online);
    const auto& o = c->outcome;
    const bool picture = fs::exists(c->screenshot) && fs::file_size(c->screenshot, ec) > 0;
    std::string leaked;
    for (const fs::path& file : {c->out, c->err, c->dataDir / "zor_runtime_diagnostic.log"})
      if (ReadFile(file).find(c->secret) != std::string::npos) leaked += " " + file.filename().string();
    const bool ok = o.Passed(true) && picture && leaked.empty();
    passed = passed && ok;
    std::cout << fmt::format("relay-probes: {} {}: connected {}, remote count {}, screenshot {}{}{}{}\n", c->name,
                             ok ? "PASS" : "FAIL", o.connected ? "yes" : "no", o.remoteSeen ? o.remoteCount : 0,
                             picture ? c->screenshot.string() : std::string("none"),
                             online ? (o.result ? ", result PASS" : ", no result line") : "",
                             o.failure.empty() ? "" : ", failure " + o.failure,
                             leaked.empty() ? "" : ", token logged in" + leaked);
  }
  std::cout << fmt::format("relay-probes: {} in {:.1f} s (logs in {})\n", passed ? "PASS" : "FAIL",
                           std::chrono::duration<double>(Clock::now() - started).count(), root.string());
  return passed ? 0 : 1;
}
