#pragma once
// DropPlanePassenger: one participant's place aboard the drop plane. Boarding parents the participant's object under
// the plane's cabin anchor and switches its motor off; the jump puts it back into the world and starts the parachute
// drop. It jumps by itself when the plane's route ends; after the landing it gives the motor back and disables itself.
// While aboard, the participant is not a root object.
#include <cstdint>

#include "engine/core/Engine.h"
#include "match/DropPlaneController.h"
#include "match/ParachuteController.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::BattleRoyale {

class DropPlanePassenger : public engine::Behaviour {
  ZOR_COMPONENT(DropPlanePassenger)
 public:
  DropPlanePassenger() { ++created_; }
  /// How many passengers were ever created in this process: a lookup that found none on an object finds none there
  /// until this grows (a component never moves to another object).
  static std::uint64_t CreatedCount() { return created_; }

  /// Takes a new plane and cabin (leaving the old plane's RouteFinished) and boards at once when the new plane is
  /// flying and this passenger has neither boarded nor jumped.
  void Configure(DropPlaneController* value, engine::Transform* cabin);
  /// Nothing without a cabin anchor, after a jump or when aboard; otherwise parents the object under the cabin at its
  /// origin and switches the motor off.
  void Board();
  /// Nothing unless aboard and not jumped; refused online before the match is Active. Otherwise back to the original
  /// parent (world pose kept) and the parachute drop begins; the motor stays off until the landing.
  void Jump();

  bool IsAboard() const { return aboard_; }
  bool HasJumped() const { return jumped_; }
  DropPlaneController* Plane() const;

  void Update() override;
  void OnDisable() override;

  // Authored or configured references.
  engine::Ref<DropPlaneController> plane;
  engine::Ref<engine::Transform> cabinAnchor;
  engine::Ref<ParachuteController> parachute;
  engine::Ref<Player::ThirdPersonMotor> motor;

  ZOR_FIELDS(plane, cabinAnchor, parachute, motor)

 private:
  void FindCompanions();
  void OnRouteFinished();
  void Unsubscribe();

  engine::Ref<engine::Transform> originalParent_;
  engine::Ref<DropPlaneController> subscribedPlane_;
  bool aboard_ = false;
  bool jumped_ = false;

  static inline std::uint64_t created_ = 0;
};

}  // namespace Zor::BattleRoyale
