#pragma once
// Test helper: an engine-level voice client of the forwarding service, without HTTP: a component with a peer
// connection whose one audio track is fed from a looping tone (sent while `talking`), and a routine that joins
// through the service's handler and then syncs (renegotiating the service's offers) every `syncSeconds` of real time.
// Every remote audio track's sound is collected (one buffer per track, in arrival order). Needs WebRtc::Update to
// run and frames to be pumped.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/webrtc/AudioStreamTrack.h"
#include "engine/webrtc/WebRtc.h"
#include "voice/service/VoiceService.h"

namespace Zor::Voice::Service::Testing {

class VoiceTestClient : public engine::Behaviour {
  ZOR_COMPONENT(VoiceTestClient)
 public:
  /// Sets the client up: its token, squad and tone; starts sending (enabled) when `talking`.
  void Configure(VoiceService& service, std::string token, std::string squad, float toneHz, double syncSeconds) {
    service_ = &service;
    token_ = std::move(token);
    squad_ = std::move(squad);
    syncSeconds_ = syncSeconds;
    auto clip = engine::AudioClip::Create("tone", 48000, 1, 48000);
    std::vector<float> data(48000);
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = 0.5f * std::sin(2.0f * 3.14159265f * toneHz * static_cast<float>(i) / 48000.0f);
    clip->SetData(data, 0);
    source_ = gameObject()->AddComponent<engine::AudioSource>().get();
    source_->SetPlayOnAwake(false);
    source_->SetClip(clip);
    source_->SetLoop(true);
    source_->SetVolume(0.0f);
    source_->Play();
    peer = engine::WebRtc::CreatePeerConnection();
    track = std::make_shared<engine::AudioStreamTrack>(source_);
    peer->AddTrack(track, std::make_shared<engine::MediaStream>());
    peer->OnTrack.Add([this](const engine::RtcTrackEvent& e) {
      if (auto audio = std::dynamic_pointer_cast<engine::AudioStreamTrack>(e.track)) {
        audio->stream()->SetPacing(0, 48000);
        remote.push_back(audio);
        heard.emplace_back();
      }
    });
    StartCoroutine(Run());
  }

  /// Moves what every remote track received into `heard` (call once a frame).
  void Collect() {
    std::vector<float> block(4800);
    for (std::size_t i = 0; i < remote.size(); ++i) {
      while (std::size_t n = remote[i]->stream()->Read(block.data(), block.size()))
        heard[i].insert(heard[i].end(), block.begin(), block.begin() + static_cast<long>(n));
    }
  }
  /// Forgets what was heard so far (the tracks stay).
  void ForgetHeard() {
    for (auto& h : heard) h.clear();
  }

  std::shared_ptr<engine::RtcPeerConnection> peer;
  std::shared_ptr<engine::AudioStreamTrack> track;
  std::vector<std::shared_ptr<engine::AudioStreamTrack>> remote;
  std::vector<std::vector<float>> heard;
  std::string sessionId;
  std::string lastError;
  int renegotiations = 0;
  std::vector<std::string> steps;
  bool stopSyncing = false;

 private:
  VoiceReply Call(const std::string& path, nlohmann::json body) {
    body["squadId"] = squad_;
    if (!sessionId.empty()) body["sessionId"] = sessionId;
    return service_->Handle(VoiceRequest{"POST", path, token_, body.dump()});
  }

  engine::Routine Run() {
    engine::RtcOperation offer = peer->CreateOffer();
    co_await offer;
    engine::RtcOperation local = peer->SetLocalDescription(offer.desc());
    co_await local;
    const VoiceReply joined = Call("/join", {{"sdp", local.desc().sdp}});
    const auto reply = nlohmann::json::parse(joined.body);
    if (joined.status != 200) {
      lastError = reply.value("error", "join failed");
      co_return;
    }
    sessionId = reply.value("sessionId", "");
    engine::RtcOperation answer = peer->SetRemoteDescription({engine::RtcSdpType::Answer, reply.value("sdp", "")});
    co_await answer;
    while (!stopSyncing) {
      const VoiceReply synced = Call("/sync", nlohmann::json::object());
      const auto sync = nlohmann::json::parse(synced.body);
      if (synced.status == 200 && sync.value("changed", false)) {
        steps.push_back("offer");
        engine::RtcOperation remoteOffer =
            peer->SetRemoteDescription({engine::RtcSdpType::Offer, sync.value("sdp", "")});
        co_await remoteOffer;
        steps.push_back(remoteOffer.isError() ? "remote:" + remoteOffer.error() : "remote");
        engine::RtcOperation created = peer->CreateAnswer();
        co_await created;
        steps.push_back(created.isError() ? "answer:" + created.error() : "answer");
        engine::RtcOperation set = peer->SetLocalDescription(created.desc());
        co_await set;
        steps.push_back(set.isError() ? "local:" + set.error() : "local");
        const VoiceReply renegotiated = Call("/renegotiate", {{"sdp", set.desc().sdp}});
        steps.push_back("renegotiate " + std::to_string(renegotiated.status) + " " + renegotiated.body);
        if (renegotiated.status == 200) ++renegotiations;
      } else if (synced.status != 200) {
        lastError = sync.value("error", "sync failed");
      }
      co_await engine::WaitForSecondsRealtime(syncSeconds_);
    }
  }

  VoiceService* service_ = nullptr;
  std::string token_, squad_;
  double syncSeconds_ = 0.3;
  engine::AudioSource* source_ = nullptr;
};

}  // namespace Zor::Voice::Service::Testing
