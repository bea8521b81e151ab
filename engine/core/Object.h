#pragma once
// engine::Object: the base of game objects, components and assets. Every object has a name, an instance id that
// is never reused in a process, and a destroyed flag that weak handles (engine::Ref) read.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Object;

namespace detail {
/// Shared between an object and its weak handles: `object` is cleared when it is freed, `destroyed` set when it is
/// marked by Destroy.
struct Handle {
  Object* object = nullptr;
  bool destroyed = false;
  bool alive() const { return object != nullptr && !destroyed; }
};
}  // namespace detail

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// The object's name.
  const std::string& name() const { return name_; }
  /// Renames the object.
  void SetName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    OnNameChanged(old);
  }
  /// Unique in the process, never reused.
  std::int64_t GetInstanceID() const { return id_; }
  /// True from the Destroy call on (and once freed).
  bool IsDestroyed() const { return handle_->destroyed; }
  /// The exact simple type name (no namespace).
  virtual std::string_view TypeName() const { return "Object"; }

  /// The handle that weak references share.
  const std::shared_ptr<detail::Handle>& handle() const { return handle_; }

 protected:
  /// Called after a rename with the previous name.
  virtual void OnNameChanged(const std::string& oldName) { (void)oldName; }
  /// Marks the object destroyed; handles test false from now on.
  void MarkDestroyed() { handle_->destroyed = true; }
  friend class ObjectStore;
  friend void Destroy(Object* object, float delay);

 private:
  std::string name_;
  std::int64_t id_;
  std::shared_ptr<detail::Handle> handle_;
};

}  // namespace engine
