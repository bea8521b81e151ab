#pragma once
// engine::AnimatorController: the data asset an Animator plays: parameters with defaults, and layers of states (each
// known by its full path "<layer name>.<state name>") with transitions between them. Controllers are registered as
// resources by content and loaded by path.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

/// The type of an animator parameter.
enum class AnimatorControllerParameterType {
  Float = 1,   ///< a number
  Int = 3,     ///< an integer
  Bool = 4,    ///< a switch
  Trigger = 9  ///< a switch that a transition using it resets
};

/// A parameter and its default.
struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;

  static AnimatorControllerParameter Float(std::string n, float v = 0.0f) {
    return {std::move(n), AnimatorControllerParameterType::Float, v, 0, false};
  }
  static AnimatorControllerParameter Int(std::string n, int v = 0) {
    return {std::move(n), AnimatorControllerParameterType::Int, 0.0f, v, false};
  }
  static AnimatorControllerParameter Bool(std::string n, bool v = false) {
    return {std::move(n), AnimatorControllerParameterType::Bool, 0.0f, 0, v};
  }
  static AnimatorControllerParameter Trigger(std::string n) {
    return {std::move(n), AnimatorControllerParameterType::Trigger, 0.0f, 0, false};
  }
};

/// How a condition compares its parameter.
enum class AnimatorConditionMode {
  If = 1,       ///< a bool or trigger is set
  IfNot = 2,    ///< a bool is clear
  Greater = 3,  ///< a float or int is above the threshold
  Less = 4,     ///< a float or int is below the threshold
  Equals = 6,   ///< an int equals the threshold
  NotEqual = 7  ///< an int differs from the threshold
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0.0f;
};

/// A transition from one state (empty `from`: from any state) to another once every condition holds (and, with an
/// exit time, once the source state's normalised time reaches it). `duration` is in seconds.
struct AnimatorTransitionDefinition {
  std::string from;  ///< state name within the layer; empty for any state
  std::string to;    ///< state name within the layer
  std::vector<AnimatorCondition> conditions;
  float duration = 0.25f;
  bool hasExitTime = false;
  float exitTime = 1.0f;
};

/// A state: its name within its layer, the length of its motion in seconds, its speed and whether it loops.
struct AnimatorStateDefinition {
  std::string name;
  float length = 1.0f;
  float speed = 1.0f;
  bool loop = true;
};

/// A layer: name, default weight (the base layer always weighs 1), whether it runs an IK pass, its states (the
/// first is the default unless `defaultState` names another) and transitions.
struct AnimatorLayerDefinition {
  std::string name;
  float defaultWeight = 1.0f;
  bool ikPass = false;
  std::string defaultState;
  std::vector<AnimatorStateDefinition> states;
  std::vector<AnimatorTransitionDefinition> transitions;
};

class AnimatorController final : public Asset {
 public:
  AnimatorController(std::string name, std::vector<AnimatorLayerDefinition> layers,
                     std::vector<AnimatorControllerParameter> parameters);

  /// The controller registered as a resource at `path`, or null (with a warning).
  static std::shared_ptr<AnimatorController> Load(std::string_view path);

  const std::vector<AnimatorLayerDefinition>& layers() const { return layers_; }
  const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
  std::string_view TypeName() const override { return "AnimatorController"; }

 private:
  std::vector<AnimatorLayerDefinition> layers_;
  std::vector<AnimatorControllerParameter> parameters_;
};

}  // namespace engine
