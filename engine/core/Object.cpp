/*
 * Gives each object its id from an atomic counter starting at 1 and ties its shared handle to its
 * lifetime.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<std::int64_t> g_nextId{1};
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : name_(std::move(name)), id_(g_nextId.fetch_add(1)), handle_(std::make_shared<detail::Handle>()) {
  handle_->object = this;
}

Object::~Object() {
  handle_->object = nullptr;
  handle_->destroyed = true;
}

}  // namespace engine
