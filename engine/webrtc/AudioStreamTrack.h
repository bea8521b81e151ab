#pragma once
// engine::AudioStreamTrack: an audio track.
// - Local, fed from an AudioSource: each frame (WebRtc::Update) it takes the samples of the source's clip that the
//   source's play position has passed since the last frame (the clip's own samples, before the source's volume and
//   mute, so a silent source that plays a recording feeds it; the first channel of a multi-channel clip) and hands
//   them to the connection it was added to. While disabled it hands over silence of the same length. A source that
//   does not play, or a changed clip, hands over nothing and starts afresh.
// - Remote, arriving on a connection: its decoded sound (mono PCM) fills stream(), which an AudioSource plays through
//   AudioSource::SetInput.
// Main thread.
#include <functional>
#include <memory>
#include <span>

#include "engine/audio/AudioStream.h"
#include "engine/core/Ref.h"
#include "engine/webrtc/MediaStreamTrack.h"

namespace engine {

class AudioClip;
class AudioSource;

class AudioStreamTrack final : public MediaStreamTrack {
 public:
  /// Receives the samples a local track sends, at `sampleRate` Hz, mono.
  using Sink = std::function<void(std::span<const float> samples, int sampleRate)>;

  /// A local track fed from `source` (may be none: it sends nothing).
  explicit AudioStreamTrack(AudioSource* source);
  /// A remote track whose sound arrives in `stream`.
  explicit AudioStreamTrack(std::shared_ptr<AudioStream> stream);

  /// True for a track fed from a source.
  bool isLocal() const { return local_; }
  /// The source of a local track (empty once it is destroyed).
  AudioSource* source() const { return source_.get(); }
  /// The sound of a remote track (null for a local track: what it sends is not played back here).
  const std::shared_ptr<AudioStream>& stream() const { return stream_; }

  /// The sample rate a local track sends at: its source clip's, or 48000 without one.
  int sampleRate() const;
  /// Where a local track's samples go (set by the connection it is added to).
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  /// Takes the samples the source has played since the last call and hands them on (WebRtc::Update calls it once a
  /// frame for each local track that has a sink).
  void Feed();
  void Stop() override;

 private:
  bool local_;
  Ref<AudioSource> source_;
  std::shared_ptr<AudioStream> stream_;
  Sink sink_;
  // The clip read last and the clip frame up to which it was read (-1: start afresh).
  const AudioClip* clip_ = nullptr;
  int readTo_ = -1;
  std::vector<float> scratch_;
};

}  // namespace engine
