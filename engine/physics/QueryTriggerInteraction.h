#pragma once
// engine::QueryTriggerInteraction: whether a scene query reports trigger colliders.

namespace engine {

enum class QueryTriggerInteraction {
  UseGlobal = 0,  ///< follow Physics::queriesHitTriggers() (true by default)
  Ignore = 1,     ///< never report triggers
  Collide = 2     ///< always report triggers
};

}  // namespace engine
