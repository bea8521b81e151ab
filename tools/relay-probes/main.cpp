// relay-probes: the local relay test probe end to end. Starts zor-server with its relay in local test mode on
// 127.0.0.1 (port 0), then two headless `zor` clients, each with its own data folder, switched into the local probe
// through its environment variables ("stage5-a" and "stage5-b", one match), and reads their probe lines. Passes
// when both log "QAM_STAGE5_CONNECTED", "QAM_STAGE5_REMOTE_OK" with at least one remote player and their
// screenshot line with the picture written, no FAIL line, and the test token in no log. Stops only its own children.
//   relay-probes [--build-dir DIR (default "build")] [--run-dir DIR (default BUILD-DIR/relay-probes, made afresh)]
//                [--deadline SECONDS (default 120)]
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/online-run/ChildProcess.h"
#include "tools/online-run/ServerLog.h"
#include "tools/online-run/TextFile.h"
#include "tools/relay-probes/RelayProbeLog.h"

namespace fs = std::filesystem;
using Zor::Tools::ChildProcess;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }

std::string ReadFile(const fs::path& path) { return Zor::Tools::ReadTextFile(path); }

struct Client {
  std::string player;
  fs::path dataDir, out, err, screenshot;
  ChildProcess process;
  Zor::Tools::RelayProbeOutcome outcome;
};

int Usage(const std::string& error) {
  if (!error.empty()) std::cerr << "relay-probes: " << error << "\n";
  std::cerr << "usage: relay-probes [--build-dir DIR] [--run-dir DIR] [--deadline SECONDS]\n";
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
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help") return Usage("");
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
  if (root.empty()) root = build / "relay-probes";
  const fs::path serverBinary = build / "backend/service/zor-server";
  const fs::path clientBinary = build / "app/zor";
  for (const fs::path& binary : {serverBinary, clientBinary})
    if (!fs::exists(binary)) return Usage(binary.string() + " is missing; build first");
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  if (ec) return Usage("cannot make " + root.string() + ": " + ec.message());

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  const auto started = Clock::now();
  const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(deadlineSeconds * 1000));
  // No probe or relay variable of the caller's shell reaches a child.
  const std::vector<std::string> dropped = {"QAM_STAGE5_", "QAM_STAGE16_"};

  ChildProcess server;
  std::string error;
  const fs::path serverOut = root / "server.out", serverErr = root / "server.log";
  if (!server.Start({serverBinary.string(), "--listen", "127.0.0.1", "--port", "0", "--relay-port", "0",
                     "--relay-local-test", "--data-dir", (root / "server").string()},
                    ChildProcess::InheritedEnvironment(dropped, {}), serverOut.string(), serverErr.string(), error)) {
    std::cerr << "relay-probes: " << error << "\n";
    return 1;
  }
  Zor::Tools::ServerPorts ports;
  while (!ports.relay) {
    if (!server.Running() || g_stop.load() || Clock::now() - started > std::chrono::seconds(15)) {
      std::cerr << "relay-probes: zor-server did not report its relay port; its log:\n" << ReadFile(serverErr);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ports = Zor::Tools::ParseServerPorts(ReadFile(serverOut));
  }
  std::cout << fmt::format("relay-probes: relay in local test mode on ws://127.0.0.1:{}\n", ports.relay);

  const std::string token = RandomToken();
  const std::string match = "relay-probe-match";
  std::vector<std::unique_ptr<Client>> clients;
  for (const char* player : {"stage5-a", "stage5-b"}) {
    auto c = std::make_unique<Client>();
    c->player = player;
    c->dataDir = root / player;
    c->out = root / (c->player + ".out");
    c->err = root / (c->player + ".log");
    c->screenshot = root / (c->player + ".png");
    fs::create_directories(c->dataDir, ec);
    const auto environment = ChildProcess::InheritedEnvironment(
        dropped, {"QAM_STAGE5_LOCAL_TEST=1", "QAM_STAGE5_PLAYER_ID=" + c->player, "QAM_STAGE5_MATCH_ID=" + match,
                  "QAM_STAGE5_TOKEN=" + token, "QAM_STAGE5_SCREENSHOT=" + c->screenshot.string(),
                  fmt::format("QAM_STAGE5_RELAY_URL=ws://127.0.0.1:{}", ports.relay)});
    // The first scene is the match: the lobby's own sign-in would replace the probe's hosted-auth session.
    if (!c->process.Start({clientBinary.string(), "--headless", "--scene", "Match", "--seconds",
                           fmt::format("{}", static_cast<int>(deadlineSeconds) + 10), "--data-dir",
                           c->dataDir.string()},
                          environment, c->out.string(), c->err.string(), error)) {
      std::cerr << "relay-probes: " << error << "\n";
      return 1;
    }
    clients.push_back(std::move(c));
  }

  // Until every client has finished its probe, or has ended without finishing it (it cannot any more).
  bool waiting = true;
  while (waiting && !g_stop.load() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    waiting = false;
    for (auto& c : clients) {
      c->outcome = Zor::Tools::ParseRelayProbeLog(ReadFile(c->err) + ReadFile(c->out), c->player);
      waiting = waiting || (!c->outcome.Finished(true) && c->process.Running());
    }
  }
  for (auto& c : clients) c->process.Stop();
  server.Stop();

  bool passed = true;
  for (auto& c : clients) {
    c->outcome = Zor::Tools::ParseRelayProbeLog(ReadFile(c->err) + ReadFile(c->out), c->player);
    const auto& o = c->outcome;
    const bool picture = fs::exists(c->screenshot) && fs::file_size(c->screenshot, ec) > 0;
    std::string leaked;
    for (const fs::path& file : {c->out, c->err, c->dataDir / "zor_runtime_diagnostic.log"})
      if (ReadFile(file).find(token) != std::string::npos) leaked += " " + file.filename().string();
    const bool ok = o.Passed(true) && picture && leaked.empty();
    passed = passed && ok;
    std::cout << fmt::format("relay-probes: {} {}: connected {}, remote_count {}, screenshot {}{}{}\n", c->player,
                             ok ? "PASS" : "FAIL", o.connected ? "yes" : "no", o.remoteSeen ? o.remoteCount : 0,
                             picture ? c->screenshot.string() : std::string("none"),
                             o.failure.empty() ? "" : ", failure " + o.failure,
                             leaked.empty() ? "" : ", test token logged in" + leaked);
  }
  std::cout << fmt::format("relay-probes: {} in {:.1f} s (logs in {})\n", passed ? "PASS" : "FAIL",
                           std::chrono::duration<double>(Clock::now() - started).count(), root.string());
  return passed ? 0 : 1;
}
