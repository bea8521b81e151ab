#include "app/lib/MatchReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/render/Renderer.h"
#include "engine/render/ScalableBufferManager.h"
#include "match/MatchParticipant.h"
#include "player/PlayerDamageable.h"
#include "presentation/characters/QamCombatAnimationDriver.h"
#include "presentation/environment/AdaptivePerformanceController.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"
#include "presentation/environment/QamProductionVisualController.h"

namespace Zor::App {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;

namespace {

std::string NameOf(const MatchParticipant& participant) {
  return participant.DisplayName().empty() ? participant.gameObject()->name() : participant.DisplayName();
}

}  // namespace

MatchReport::~MatchReport() { Unbind(); }

void MatchReport::Observe() {
  auto current = MatchManager::Instance();
  if (current.get() != manager_.get()) {
    Unbind();
    if (current) Bind(current.get());
  }
  if (active_ && !visuals_ && engine::Time::timeAsDouble() - activeAt_ >= VisualsAfterSeconds) {
    visuals_ = CaptureVisuals();
  }
}

MatchReport::Visuals MatchReport::CaptureVisuals() {
  using Presentation::QamProductionVisualController;
  Visuals v;
  v.preset = Core::DeviceGraphicsConfigurator::CurrentPreset();
  const auto* adaptive = engine::FindObjectOfType<Core::AdaptivePerformanceController>();
  v.renderScale = adaptive ? adaptive->CurrentScale() : engine::ScalableBufferManager::widthScaleFactor();
  if (engine::GameObject* root = engine::GameObject::Find(QamProductionVisualController::EnvironmentName)) {
    v.environmentAccepted = QamProductionVisualController::EnvironmentBoundsAreSane(root);
    bool first = true;
    engine::Bounds united;
    for (const engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
      if (first) {
        united = r->bounds();
        first = false;
      } else {
        united.Encapsulate(r->bounds());
      }
    }
    if (!first) v.environmentSize = united.size();
  }
  for (const MatchParticipant* p : engine::FindObjectsOfType<MatchParticipant>()) {
    ++v.participants;
    for (const engine::Transform* child : p->transform()->children()) {
      if (child->IsDestroyed() || child->gameObject()->name() != QamProductionVisualController::CharacterMarker) {
        continue;
      }
      ++v.dressed;
      if (child->gameObject()->GetComponent<BattleRoyale::QamCombatAnimationDriver>()) ++v.bound;
      break;
    }
  }
  return v;
}

std::string MatchReport::FormatVisuals(const Visuals& v) {
  static constexpr std::array<const char*, 3> kPresets = {"low", "medium", "high"};
  std::string environment = "no environment (legacy world shown)";
  if (v.environmentSize.x > 0.0f || v.environmentSize.z > 0.0f) {
    environment = fmt::format("environment {} ({:.0f} x {:.0f} m, {:.0f} m high)",
                              v.environmentAccepted ? "accepted" : "refused", v.environmentSize.x,
                              v.environmentSize.z, v.environmentSize.y);
  }
  return fmt::format("visuals: preset {}, render scale {:.2f}, {}, {} of {} participants dressed, {} bound",
                     kPresets[static_cast<std::size_t>(std::clamp(v.preset, 0, 2))], v.renderScale, environment,
                     v.dressed, v.participants, v.bound);
}

void MatchReport::Bind(MatchManager* manager) {
  manager_ = manager;
  participants_.clear();
  eliminations_.clear();
  winner_.clear();
  active_ = false;
  finished_ = false;
  phaseToken_ = manager->PhaseChanged.Add([this](MatchManager::MatchPhase phase) { OnPhaseChanged(phase); });
  eliminatedToken_ =
      manager->ParticipantEliminated.Add([this](MatchParticipant* p, int placement) { OnEliminated(p, placement); });
  wonToken_ = manager->MatchWon.Add([this](MatchParticipant* winner) { OnWon(winner); });
  if (manager->MatchStarted()) OnPhaseChanged(MatchManager::MatchPhase::Active);
  if (manager->MatchEnded()) finished_ = true;
}

void MatchReport::Unbind() {
  if (auto* manager = manager_.get()) {
    manager->PhaseChanged.Remove(phaseToken_);
    manager->ParticipantEliminated.Remove(eliminatedToken_);
    manager->MatchWon.Remove(wonToken_);
  }
  manager_ = nullptr;
}

void MatchReport::CaptureParticipants() {
  participants_.clear();
  for (const MatchParticipant* p : engine::FindObjectsOfType<MatchParticipant>()) {
    participants_.push_back({NameOf(*p), p->IsBot(), p->IsLocalPlayer()});
  }
}

void MatchReport::OnPhaseChanged(MatchManager::MatchPhase phase) {
  if (phase == MatchManager::MatchPhase::Active && !active_) {
    active_ = true;
    activeAt_ = engine::Time::timeAsDouble();
    CaptureParticipants();
  }
  if (phase == MatchManager::MatchPhase::Finished) finished_ = true;
}

void MatchReport::OnEliminated(MatchParticipant* participant, int placement) {
  Elimination e;
  e.placement = placement;
  e.matchSeconds = engine::Time::timeAsDouble() - activeAt_;
  if (participant) {
    e.name = NameOf(*participant);
    if (auto* damageable = participant->GetComponent<Player::PlayerDamageable>()) {
      if (const MatchParticipant* killer = damageable->LastAttacker()) e.killer = NameOf(*killer);
    }
  } else {
    e.name = "(unknown)";
  }
  eliminations_.push_back(std::move(e));
}

void MatchReport::OnWon(MatchParticipant* winner) {
  finished_ = true;
  winner_ = winner ? NameOf(*winner) : std::string();
}

std::string MatchReport::Format(long long frames, double simulatedSeconds, double realSeconds) const {
  std::string out = "Match account\n";
  if (!active_) {
    out += "  the match never started\n";
  } else {
    std::string names;
    for (const auto& p : participants_) {
      if (!names.empty()) names += ", ";
      names += p.name;
      if (p.isLocalPlayer) names += " (local player)";
    }
    out += fmt::format("  participants ({}): {}\n", participants_.size(), names);
    out += "  " + FormatVisuals(visuals_ ? *visuals_ : CaptureVisuals()) + "\n";
    out += fmt::format("  eliminations ({}), in match seconds since the start:\n", eliminations_.size());
    for (const auto& e : eliminations_) {
      out += fmt::format("    {:7.1f} s  {} eliminated by {}, placement {}\n", e.matchSeconds, e.name,
                         e.killer.empty() ? std::string("nobody credited") : e.killer, e.placement);
    }
    if (!finished_) {
      out += "  not finished: the run stopped first\n";
    } else if (winner_.empty()) {
      out += "  winner: none (nobody was left alive)\n";
    } else {
      out += fmt::format("  winner: {}\n", winner_);
    }
  }
  const double speed = realSeconds > 0 ? simulatedSeconds / realSeconds : 0.0;
  const double fps = realSeconds > 0 ? static_cast<double>(frames) / realSeconds : 0.0;
  out +=
      fmt::format("  simulated {:.1f} s, real {:.2f} s ({:.1f}x real time), {} frames, {:.0f} frames per real second\n",
                  simulatedSeconds, realSeconds, speed, frames, fps);
  return out;
}

}  // namespace Zor::App
