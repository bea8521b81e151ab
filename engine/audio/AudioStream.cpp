/*
 * Keeps the held samples in a fixed ring described by the oldest index and a count, so the next
 * write position is derived as (read_ + size_) % capacity. Writing and reading both take the one
 * mutex and return without waiting for data or space. Write makes room by moving the oldest index
 * forward, while Read first applies the latency cap, then the start threshold, and only then
 * copies.
 */
#include "engine/audio/AudioStream.h"

#include <algorithm>
#include <cstring>

namespace engine {

// The ring's size is computed from sampleRate_, which works because that member is declared before
// it. At 48000 Hz the thresholds come to 1920 and 9600 frames.
AudioStream::AudioStream(int sampleRate, float capacitySeconds)
    : sampleRate_(std::max(1, sampleRate)),
      ring_(std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0f, capacitySeconds) * sampleRate_))),
      startFrames_(static_cast<std::size_t>(sampleRate_) / 25),
      maxFrames_(static_cast<std::size_t>(sampleRate_) / 5) {}

std::size_t AudioStream::available() const {
  const std::lock_guard lock(mutex_);
  return size_;
}

std::uint64_t AudioStream::written() const {
  const std::lock_guard lock(mutex_);
  return written_;
}

std::uint64_t AudioStream::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

void AudioStream::Write(const float* samples, std::size_t count) {
  if (!samples || count == 0) return;
  const std::lock_guard lock(mutex_);
  if (closed_) return;
  const std::size_t cap = ring_.size();
  written_ += count;
  if (count >= cap) {  // only the newest `cap` frames can stay
    // Everything held is lost along with the front of the input: 14 frames written to an empty
    // ring of 10 count 4 as dropped and keep the last 10.
    dropped_ += size_ + (count - cap);
    samples += count - cap;
    count = cap;
    read_ = 0;
    size_ = 0;
  } else if (size_ + count > cap) {
    const std::size_t drop = size_ + count - cap;
    read_ = (read_ + drop) % cap;
    size_ -= drop;
    dropped_ += drop;
  }
  std::size_t at = (read_ + size_) % cap;
  // Copies in at most two runs, one up to the end of the ring and one from its start.
  for (std::size_t done = 0; done < count;) {
    const std::size_t run = std::min(count - done, cap - at);
    std::memcpy(ring_.data() + at, samples + done, run * sizeof(float));
    done += run;
    at = (at + run) % cap;
  }
  size_ += count;
}

std::size_t AudioStream::Read(float* out, std::size_t count) {
  if (!out || count == 0) return 0;
  std::fill(out, out + count, 0.0f);
  const std::lock_guard lock(mutex_);
  const std::size_t cap = ring_.size();
  // Skips right down to the start threshold, not just under the cap, so the delay is brought back
  // to its normal level in one go.
  if (size_ > maxFrames_ && maxFrames_ >= startFrames_) {
    const std::size_t skip = size_ - startFrames_;
    read_ = (read_ + skip) % cap;
    size_ -= skip;
    dropped_ += skip;
  }
  // The threshold is limited to the ring's capacity, since a larger one could never be reached and
  // the stream would stay silent.
  if (!delivering_) {
    // A closed stream plays out what it holds; a live one waits for its threshold.
    if (size_ == 0 || (!closed_ && size_ < std::min(startFrames_, cap))) return 0;
    delivering_ = true;
  }
  const std::size_t n = std::min(count, size_);
  for (std::size_t done = 0; done < n;) {
    const std::size_t run = std::min(n - done, cap - read_);
    std::memcpy(out + done, ring_.data() + read_, run * sizeof(float));
    done += run;
    read_ = (read_ + run) % cap;
  }
  size_ -= n;
  // Running dry re-arms the start threshold for the next read.
  if (size_ == 0) delivering_ = false;
  return n;
}

void AudioStream::SetPacing(std::size_t startFrames, std::size_t maxFrames) {
  const std::lock_guard lock(mutex_);
  startFrames_ = startFrames;
  maxFrames_ = std::max(startFrames, maxFrames);
}

// Cleared frames are not counted as dropped, and a closed stream stays closed.
void AudioStream::Clear() {
  const std::lock_guard lock(mutex_);
  read_ = 0;
  size_ = 0;
  delivering_ = false;
}

void AudioStream::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
}

bool AudioStream::closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

bool AudioStream::finished() const {
  const std::lock_guard lock(mutex_);
  return closed_ && size_ == 0;
}

}  // namespace engine
