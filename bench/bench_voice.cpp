// The voice forwarding service under a match's load: 4 squads of 4 engine-level peers (the engine's GStreamer core,
// each with one Opus microphone transceiver) on loopback, joined and renegotiated through the service's handler, all
// talking in bursts for 30 s (ZOR_BENCH_VOICE_SECONDS shortens it). Every member's burst starts on the same 1 s grid,
// so each onset a listener detects after decoding (the tone's power above a floor in a 10 ms block) measures the
// latency from the talker's microphone to the listener's speaker, through the service.
// The service runs in a child process of its own (forked before GStreamer starts; requests and replies go over
// pipes), so its CPU time is measured apart from the clients' Opus encoding and decoding.
// Reported: the service's CPU per forwarded stream (the whole benchmark process's beside it), and the latency's p50
// and p99.
// Targets: service CPU under 1% of a core per forwarded stream; latency p50 under 120 ms, p99 under 250 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/webrtc/gst/GstIncoming.h"
#include "voice/service/VoiceService.h"
#include "voice/service/testing/FakeVoiceDirectory.h"
#include "voice/service/testing/RawVoiceClient.h"

namespace {

namespace gst = engine::gst;
using namespace Zor::Voice::Service;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kSquads = 4, kMembers = 4, kRate = 48000, kBlock = 480;
constexpr float kTones[kMembers] = {440.0f, 660.0f, 880.0f, 1100.0f};
constexpr double kBurstSeconds = 0.3;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Power of `hz` in a block, normalised so a full-scale sine gives about 0.25.
float TonePower(const float* x, std::size_t n, float hz) {
  const double w = 2.0 * M_PI * hz / kRate, coeff = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = x[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return static_cast<float>(power / (static_cast<double>(n) * n));
}

/// What one listener's incoming track heard: a burst is detected when a block's power of any squad tone passes the
/// floor after a quiet block; its latency is the time since the grid's latest onset.
struct Track {
  Clock::time_point start;
  std::vector<float> pending;
  bool loud = false;
  std::int64_t lastSecond = -1;
  std::mutex* mutex = nullptr;
  std::vector<double>* latencies = nullptr;
  void Hear(const float* samples, std::size_t count) {
    pending.insert(pending.end(), samples, samples + count);
    std::size_t at = 0;
    for (; at + kBlock <= pending.size(); at += kBlock) {
      float best = 0;
      for (float hz : kTones) best = std::max(best, TonePower(pending.data() + at, kBlock, hz));
      const bool now = best > 0.01f;
      if (now && !loud) {
        // The first detection of each burst only (a burst that flickers is not heard twice).
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        const double sinceOnset = t - std::floor(t);
        const auto second = static_cast<std::int64_t>(std::floor(t));
        if (sinceOnset < 0.9 && second != lastSecond) {
          lastSecond = second;
          const std::lock_guard lock(*mutex);
          latencies->push_back(sinceOnset * 1000.0);
        }
      }
      loud = now;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
  }
};

struct Member {
  std::string token, squad;
  std::shared_ptr<gst::GstPeer> peer;
  std::shared_ptr<gst::GstAudioSender> mic;
  std::string sessionId;
  float hz = 440.0f;
  std::vector<std::unique_ptr<Track>> tracks;  // kept alive with the peer
  std::mutex tracksMutex;
};

bool WriteAll(int fd, const std::string& text) {
  const std::uint32_t size = static_cast<std::uint32_t>(text.size());
  std::string framed(reinterpret_cast<const char*>(&size), sizeof size);
  framed += text;
  for (std::size_t at = 0; at < framed.size();) {
    const ssize_t n = ::write(fd, framed.data() + at, framed.size() - at);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::string& text) {
  std::uint32_t size = 0;
  auto readExactly = [fd](char* into, std::size_t count) {
    for (std::size_t at = 0; at < count;) {
      const ssize_t n = ::read(fd, into + at, count - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  };
  if (!readExactly(reinterpret_cast<char*>(&size), sizeof size)) return false;
  text.resize(size);
  return readExactly(text.data(), size);
}

std::string Token(int squad, int member) { return "tok-" + std::to_string(squad) + "-" + std::to_string(member); }

/// The child: a voice service of the 16 members answering framed JSON requests until its input closes; the path
/// "cpu" answers the child's CPU seconds so far.
[[noreturn]] void ServeInChild(int in, int out) {
  Testing::FakeVoiceDirectory directory;
  for (int s = 0; s < kSquads; ++s)
    for (int i = 0; i < kMembers; ++i)
      directory.Add(Token(s, i), "user-" + std::to_string(s) + "-" + std::to_string(i), "squad-" + std::to_string(s));
  {
    VoiceService service(directory);
    for (std::string text; ReadAll(in, text);) {
      const Json request = Json::parse(text);
      if (request["path"] == "cpu") {
        WriteAll(out, Json{{"cpu", CpuSeconds()}}.dump());
        continue;
      }
      const VoiceReply reply =
          service.Handle(VoiceRequest{"POST", request["path"], request["token"], request["body"].get<std::string>()});
      WriteAll(out, Json{{"status", reply.status}, {"body", reply.body}}.dump());
    }
    service.Stop();
  }
  std::_Exit(0);
}

/// The parent's end of the pipes to the service's process.
struct ServiceProcess {
  int toChild = -1, fromChild = -1;
  pid_t pid = -1;
  std::mutex mutex;
  ServiceProcess() {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(down[1]);
      ::close(up[0]);
      ServeInChild(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild = down[1];
    fromChild = up[0];
  }
  ~ServiceProcess() {
    ::close(toChild);
    ::close(fromChild);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  Json Ask(const Json& request) {
    const std::lock_guard lock(mutex);
    std::string reply;
    if (!WriteAll(toChild, request.dump()) || !ReadAll(fromChild, reply)) return Json::object();
    return Json::parse(reply);
  }
  double Cpu() { return Ask(Json{{"path", "cpu"}}).value("cpu", 0.0); }
};

VoiceReply Call(ServiceProcess& service, Member& m, const std::string& path, Json body) {
  body["squadId"] = m.squad;
  if (!m.sessionId.empty()) body["sessionId"] = m.sessionId;
  const Json reply = service.Ask(Json{{"path", path}, {"token", m.token}, {"body", body.dump()}});
  return VoiceReply{reply.value("status", 0), reply.value("body", std::string("{}"))};
}

/// One sync, and the renegotiation of an offer it brings; true when there was one.
bool SyncOnce(ServiceProcess& service, Member& m) {
  const Json sync = Json::parse(Call(service, m, "/sync", Json::object()).body);
  if (!sync.value("changed", false)) return false;
  using Testing::AwaitSdp;
  const std::string offer = sync.value("sdp", "");
  if (!AwaitSdp([&](gst::SdpDone d) { m.peer->SetRemoteDescription(gst::SdpKind::Offer, offer, d); }).first)
    return true;
  const auto answer = AwaitSdp([&](gst::SdpDone d) { m.peer->CreateAnswer(d); });
  const auto local =
      AwaitSdp([&](gst::SdpDone d) { m.peer->SetLocalDescription(gst::SdpKind::Answer, answer.second, d); });
  Call(service, m, "/renegotiate", Json{{"sdp", local.second}});
  return true;
}

void BM_VoiceForwarding(benchmark::State& state) {
  double seconds = 30.0;
  if (const char* env = std::getenv("ZOR_BENCH_VOICE_SECONDS")) seconds = std::max(2.0, std::atof(env));
  for (auto _ : state) {
    ServiceProcess service;  // forked first, while this process has no other thread
    std::mutex latencyMutex;
    std::vector<double> latencies;
    const Clock::time_point start = Clock::now();

    std::vector<std::unique_ptr<Member>> members;
    for (int s = 0; s < kSquads; ++s) {
      for (int i = 0; i < kMembers; ++i) {
        auto m = std::make_unique<Member>();
        m->token = Token(s, i);
        m->squad = "squad-" + std::to_string(s);
        m->hz = kTones[i];
        Member* raw = m.get();
        gst::GstPeer::Callbacks callbacks;
        callbacks.incoming = [raw, start, &latencyMutex, &latencies](gst::GstIncoming& incoming) {
          if (incoming.kind() != "audio") return;
          auto track = std::make_unique<Track>();
          track->start = start;
          track->mutex = &latencyMutex;
          track->latencies = &latencies;
          Track* t = track.get();
          {
            const std::lock_guard lock(raw->tracksMutex);
            raw->tracks.push_back(std::move(track));
          }
          incoming.DecodePcm(kRate, [t](const float* samples, std::size_t count) { t->Hear(samples, count); });
        };
        gst::GstPeer::Options options;
        options.name = "bench-client";
        m->peer = gst::GstPeer::Create(options, callbacks);
        m->mic = m->peer->AddPcmSender(kRate, gst::Direction::SendRecv);
        using Testing::AwaitSdp;
        const auto offer = AwaitSdp([&](gst::SdpDone d) { m->peer->CreateOffer(d); });
        const auto local =
            AwaitSdp([&](gst::SdpDone d) { m->peer->SetLocalDescription(gst::SdpKind::Offer, offer.second, d); });
        const Json joined = Json::parse(Call(service, *m, "/join", Json{{"sdp", local.second}}).body);
        m->sessionId = joined.value("sessionId", "");
        const std::string answer = joined.value("sdp", "");
        AwaitSdp([&](gst::SdpDone d) { m->peer->SetRemoteDescription(gst::SdpKind::Answer, answer, d); });
        members.push_back(std::move(m));
      }
    }

    // The microphones: 10 ms blocks on the wall clock, a burst of each member's tone at the start of every second.
    std::atomic<bool> running{true};
    std::thread feeder([&] {
      std::vector<float> block(kBlock);
      auto next = Clock::now();
      std::int64_t sample = 0;
      while (running) {
        for (auto& m : members) {
          for (int i = 0; i < kBlock; ++i) {
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            const bool on = t - std::floor(t) < kBurstSeconds;
            block[i] = on ? 0.5f * static_cast<float>(std::sin(2.0 * M_PI * m->hz * (sample + i) / kRate)) : 0.0f;
          }
          m->mic->PushPcm(block.data(), block.size());
        }
        sample += kBlock;
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
      }
    });

    // Negotiate until every session is quiet, then keep syncing every 250 ms as clients do.
    for (int quiet = 0, round = 0; quiet < 3 && round < 100; ++round) {
      bool any = false;
      for (auto& m : members) any = SyncOnce(service, *m) || any;
      quiet = any ? 0 : quiet + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    {
      const std::lock_guard lock(latencyMutex);
      latencies.clear();
    }
    const double cpu0 = CpuSeconds(), serviceCpu0 = service.Cpu();
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
      for (auto& m : members) SyncOnce(service, *m);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const double cpu = CpuSeconds() - cpu0, serviceCpu = service.Cpu() - serviceCpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    running = false;
    feeder.join();

    std::vector<double> sorted;
    {
      const std::lock_guard lock(latencyMutex);
      sorted = latencies;
    }
    std::sort(sorted.begin(), sorted.end());
    const auto pct = [&](double p) {
      return sorted.empty() ? -1.0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
    };
    const double streams = kSquads * kMembers * (kMembers - 1);
    const double expected = streams * wall;  // one onset a second on every forwarded stream
    state.counters["service_cpu_pct_per_stream"] = 100.0 * serviceCpu / wall / streams;
    state.counters["clients_cpu_pct_per_stream"] = 100.0 * cpu / wall / streams;
    state.counters["latency_p50_ms"] = pct(0.50);
    state.counters["latency_p99_ms"] = pct(0.99);
    state.counters["onsets_heard_pct"] = 100.0 * static_cast<double>(sorted.size()) / expected;
    for (auto& m : members) m->peer->Close();
  }
}

BENCHMARK(BM_VoiceForwarding)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
