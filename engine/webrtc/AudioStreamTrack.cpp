/*
 * Turns the advance of an AudioSource's play position into mono sample blocks for a sink, or holds
 * the stream a remote track fills. Feed compares the position with the one it stored last time, so
 * it must run regularly, and its first call after a start or clip change just stores the position.
 */
#include "engine/webrtc/AudioStreamTrack.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace engine {

AudioStreamTrack::AudioStreamTrack(AudioSource* source)
    : MediaStreamTrack(RtcTrackKind::Audio),
      local_(true),
      source_(source) {}

AudioStreamTrack::AudioStreamTrack(std::shared_ptr<AudioStream> stream)
    : MediaStreamTrack(RtcTrackKind::Audio),
      local_(false),
      stream_(stream ? std::move(stream) : std::make_shared<AudioStream>(48000, 1.0f)) {}

int AudioStreamTrack::sampleRate() const {
  const AudioSource* source = source_.get();
  if (source && source->clip()) return source->clip()->frequency();
  return 48000;
}

void AudioStreamTrack::Feed() {
  if (!local_ || stopped()) return;
  AudioSource* source = source_.get();
  const AudioClip* clip = source ? source->clip().get() : nullptr;
  // The test for an empty clip also keeps the modulo below from dividing by zero.
  if (!source || !clip || !source->isPlaying() || clip->samples() <= 0) {
    clip_ = nullptr;
    readTo_ = -1;
    return;
  }
  const int position = source->timeSamples();
  if (clip != clip_ || readTo_ < 0) {
    clip_ = clip;
    readTo_ = position;
    return;
  }
  const int length = clip->samples();
  // Adding the length handles a loop: from 750 to 250 in a 1000-frame clip gives 500.
  const int count = (position - readTo_ + length) % length;
  if (count == 0) return;
  scratch_.resize(static_cast<std::size_t>(count));
  if (enabled()) {
    const int channels = clip->channels();
    const auto& data = clip->data();
    for (int i = 0; i < count; ++i) {
      const int frame = (readTo_ + i) % length;
      scratch_[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(frame) * channels];
    }
  } else {
    std::fill(scratch_.begin(), scratch_.end(), 0.0f);
  }
  readTo_ = position;
  if (sink_) sink_(scratch_, clip->frequency());
}

void AudioStreamTrack::Stop() {
  MediaStreamTrack::Stop();
  // Dropping the sink also releases whatever it captured.
  sink_ = nullptr;
  if (stream_) stream_->Close();
}

}  // namespace engine
