/*
 * Keeps one process-wide flag, atomic so that threads can read and set it concurrently.
 */
#include "engine/render/Graphics.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<bool> batchMode{false};
}  // namespace

bool Graphics::isBatchMode() { return batchMode.load(); }
void Graphics::SetBatchMode(bool v) { batchMode.store(v); }

}  // namespace engine
