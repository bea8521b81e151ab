#pragma once
// engine::AudioStream: a thread-safe ring of mono float PCM that one producer (a decoder thread, a network track)
// writes and a playing AudioSource reads (see AudioSource::SetInput). It holds `capacity` frames and drops its oldest
// when a write would overflow. Reading is paced for live sound: a stream starts delivering once it holds the start
// threshold (so a packet arriving a little late does not gap the sound), delivers silence after it runs dry until it
// holds the threshold again, and skips its oldest frames down to the threshold when more than the latency cap piles
// up (so a stalled reader never hears old sound late).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

class AudioStream {
 public:
  /// A stream of `sampleRate` Hz holding at most `capacitySeconds` (at least one frame).
  explicit AudioStream(int sampleRate = 48000, float capacitySeconds = 1.0f);

  int sampleRate() const { return sampleRate_; }
  /// Frames the stream can hold.
  std::size_t capacity() const { return ring_.size(); }
  /// Frames held (not yet read).
  std::size_t available() const;
  /// Frames ever written, and frames dropped because the ring was full or the latency cap skipped them.
  std::uint64_t written() const;
  std::uint64_t dropped() const;

  /// Appends samples (any thread); the oldest go when it is full.
  void Write(const float* samples, std::size_t count);
  /// Takes up to `count` frames into `out` (any thread), pacing as described above; returns how many were real
  /// samples: the rest of `out`'s `count` frames are zero.
  std::size_t Read(float* out, std::size_t count);
  /// Frames a stream must hold before it delivers (default 40 ms) and the most it keeps before skipping (200 ms).
  void SetPacing(std::size_t startFrames, std::size_t maxFrames);
  /// Empties the stream (it waits for the start threshold again).
  void Clear();
  /// The producer has ended: what is held still plays, then the stream stays empty. Any thread.
  void Close();
  bool closed() const;
  /// Closed and nothing left to read.
  bool finished() const;

 private:
  const int sampleRate_;
  mutable std::mutex mutex_;
  std::vector<float> ring_;
  std::size_t read_ = 0;  // index of the oldest frame held
  std::size_t size_ = 0;  // frames held
  std::size_t startFrames_;
  std::size_t maxFrames_;
  bool delivering_ = false;
  bool closed_ = false;
  std::uint64_t written_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace engine
