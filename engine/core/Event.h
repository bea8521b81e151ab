#pragma once
// engine::Event<Args...>: a multicast event raised synchronously on the main thread.
// - Add returns a token; handlers can also be added and removed by (object, member) identity, so "remove then add"
//   re-subscription is idempotent; removing an absent handler is a no-op.
// - A handler added during a raise is first called on the next raise. A handler removed during a raise, or bound to
//   an object destroyed during it, is not called again, even in the current raise.
// - A handler that throws is logged as an exception and the rest still run.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {

/// Identifies one subscription; 0 is none.
using EventToken = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Adds a free handler.
  EventToken Add(Handler handler) { return AddEntry(std::move(handler), nullptr, {}, nullptr); }
  /// Adds a handler bound to `owner`: skipped once the owner is destroyed.
  EventToken Add(const Object* owner, Handler handler) {
    return AddEntry(std::move(handler), owner ? owner->handle() : nullptr, {}, owner);
  }
  /// Adds `obj->member` with (object, member) identity.
  template <class C, class R, class... P>
  EventToken Add(C* obj, R (C::*member)(P...)) {
    return AddEntry([obj, member](Args... a) { (obj->*member)(a...); }, OwnerHandle(obj), Key(member), obj);
  }
  /// Removes a handler by token.
  void Remove(EventToken token) {
    for (auto& e : entries_) {
      if (e->token == token && !e->removed) {
        e->removed = true;
        break;
      }
    }
    Compact();
  }
  /// Removes the first live handler with this (object, member) identity.
  template <class C, class R, class... P>
  void Remove(C* obj, R (C::*member)(P...)) {
    auto key = Key(member);
    for (auto& e : entries_) {
      if (!e->removed && e->identity == static_cast<const void*>(obj) && e->member == key) {
        e->removed = true;
        break;
      }
    }
    Compact();
  }
  /// Removes every handler bound to `owner` (by Add(owner, ...) or (object, member)).
  void RemoveAll(const void* owner) {
    for (auto& e : entries_) {
      if (e->identity == owner) e->removed = true;
    }
    Compact();
  }
  /// Removes every handler.
  void Clear() {
    for (auto& e : entries_) e->removed = true;
    Compact();
  }
  /// Number of live handlers.
  std::size_t count() const {
    std::size_t n = 0;
    for (auto& e : entries_) n += (!e->removed && (!e->owner || e->owner->alive())) ? 1 : 0;
    return n;
  }
  bool empty() const { return count() == 0; }

  /// Calls every handler present when the raise starts, in the order added.
  void Raise(Args... args) {
    if (entries_.empty()) return;
    auto snapshot = entries_;
    ++raising_;
    for (auto& e : snapshot) {
      if (e->removed) continue;
      if (e->owner && !e->owner->alive()) continue;
      try {
        e->handler(args...);
      } catch (...) {
        Log::CurrentException("event handler");
      }
    }
    --raising_;
    Compact();
  }
  void operator()(Args... args) { Raise(args...); }

 private:
  using MemberKey = std::vector<unsigned char>;
  struct Entry {
    EventToken token;
    Handler handler;
    std::shared_ptr<detail::Handle> owner;
    MemberKey member;
    const void* identity;
    bool removed = false;
  };
  template <class M>
  static MemberKey Key(M member) {
    MemberKey k(sizeof(M));
    std::memcpy(k.data(), &member, sizeof(M));
    return k;
  }
  template <class C>
  static std::shared_ptr<detail::Handle> OwnerHandle(C* obj) {
    if constexpr (std::is_base_of_v<Object, C>) {
      return obj ? obj->handle() : nullptr;
    } else if constexpr (std::is_polymorphic_v<C>) {
      auto* o = dynamic_cast<Object*>(obj);
      return o ? o->handle() : nullptr;
    } else {
      return nullptr;
    }
  }
  EventToken AddEntry(Handler h, std::shared_ptr<detail::Handle> owner, MemberKey member, const void* identity) {
    auto e = std::make_shared<Entry>();
    e->token = ++nextToken_;
    e->handler = std::move(h);
    e->owner = std::move(owner);
    e->member = std::move(member);
    e->identity = identity;
    entries_.push_back(std::move(e));
    return entries_.back()->token;
  }
  void Compact() {
    if (raising_ > 0) return;
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed || (e->owner && !e->owner->object); });
  }

  std::vector<std::shared_ptr<Entry>> entries_;
  EventToken nextToken_ = 0;
  int raising_ = 0;
};

}  // namespace engine
