/*
 * Creates smoke clouds that configure, play and remove themselves. Spawn and SpawnSignal choose
 * colour, duration and name, SpawnColored makes the object and fills in the component, and Build
 * sets up the particle system and schedules the destruction. Lifetime and smokeColor have to be
 * set before Build, which copies them into the particle settings once.
 */
#include "player/SmokeCloudRuntime.h"

#include <algorithm>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/render/HideFlags.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Shader.h"

namespace Zor::Combat {

SmokeCloudRuntime* SmokeCloudRuntime::Spawn(const engine::Vector3& position) {
  return SpawnColored(position, engine::Color(0.72f, 0.72f, 0.72f, 0.88f), 22.0f, "SmokeCloud");
}

SmokeCloudRuntime* SmokeCloudRuntime::SpawnSignal(const engine::Vector3& position, float seconds) {
  // Short requests are raised to 5 seconds: 2 becomes 5, while 30 stays 30.
  return SpawnColored(position, engine::Color(0.82f, 0.08f, 0.055f, 0.92f), std::max(5.0f, seconds),
                      "AirdropSignalSmoke");
}

// The object is built by the time this returns, and its removal is already scheduled. Callers need
// not destroy it, but must not use the returned pointer after that delay.
SmokeCloudRuntime* SmokeCloudRuntime::SpawnColored(const engine::Vector3& position, const engine::Color& color,
                                                   float seconds, std::string_view objectName) {
  engine::GameObject* go = engine::GameObject::Create(std::string(objectName));
  go->transform()->SetPosition(position);
  SmokeCloudRuntime* smoke = go->AddComponent<SmokeCloudRuntime>().get();
  if (!smoke) return nullptr;
  smoke->lifetime = seconds;
  smoke->smokeColor = color;
  smoke->Build();
  return smoke;
}

// Tries the soft smoke resource first, then looks up shaders by name in order of preference. The
// result is null when none is found, and Build then leaves the renderer's material as it was.
std::shared_ptr<engine::Shader> SmokeCloudRuntime::FindSmokeShader() {
  if (auto shader = engine::Shader::Load(SoftSmokeResource)) return shader;
  for (std::string_view name : {SoftSmokeShaderName, engine::Shader::kParticleUnlit,
                                engine::Shader::kMobileParticleAlphaBlended, engine::Shader::kSpriteDefault}) {
    if (auto shader = engine::Shader::Find(name)) return shader;
  }
  return nullptr;
}

void SmokeCloudRuntime::Build() {
  engine::ParticleSystem* system = GetComponent<engine::ParticleSystem>();
  // An existing particle system on the object is reused, so a second one is not added.
  if (!system) system = gameObject()->AddComponent<engine::ParticleSystem>().get();
  if (!system) return;
  // Stopping and clearing first means the settings below go into an empty system, with no particle
  // left over from earlier values.
  system->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  system->Clear(true);

  engine::ParticleMainModule& main = system->main();
  main.duration = lifetime;
  // One cycle lasts the whole lifetime, and looping keeps the system from ending by itself; the
  // delayed Destroy below ends it.
  main.loop = true;
  main.startLifetime = engine::MinMaxCurve(5.0f, 8.0f);
  main.startSpeed = engine::MinMaxCurve(0.18f, 0.55f);
  main.startSize = engine::MinMaxCurve(1.25f, 2.85f);
  main.startRotation = engine::MinMaxCurve(0.0f, engine::Mathf::PI * 2.0f);
  main.startColor = engine::MinMaxGradient(smokeColor);
  // Leaves headroom: 12 particles a second living at most 8 seconds give about 96 alive at once,
  // so the limit doesn't cut emission short.
  main.maxParticles = 180;
  // In world space, particles already emitted stay where they are if the object moves.
  main.simulationSpace = engine::ParticleSystemSimulationSpace::World;

  engine::ParticleEmissionModule& emission = system->emission();
  emission.enabled = true;
  emission.rateOverTime = engine::MinMaxCurve(12.0f);

  engine::ParticleShapeModule& shape = system->shape();
  shape.enabled = true;
  shape.shapeType = engine::ParticleSystemShapeType::Cone;
  shape.radius = 0.62f;
  shape.angle = 16.0f;

  engine::ParticleVelocityOverLifetimeModule& velocity = system->velocityOverLifetime();
  velocity.enabled = true;
  velocity.x = engine::MinMaxCurve(-0.12f, 0.12f);
  // Both bounds are positive, so each particle rises, while x and z range evenly around zero and
  // spread the cloud without pushing it to one side.
  velocity.y = engine::MinMaxCurve(0.55f, 1.05f);
  velocity.z = engine::MinMaxCurve(-0.12f, 0.12f);

  if (engine::ParticleSystemRenderer* renderer = system->renderer()) {
    renderer->SetRenderMode(engine::ParticleSystemRenderMode::Billboard);
    if (auto shader = FindSmokeShader()) {
      auto material = std::make_shared<engine::Material>(shader, gameObject()->name() + "_ParticleMaterial");
      // The material is created at run time for this cloud alone, so it is marked as not to be
      // saved.
      material->SetHideFlags(engine::HideFlags::DontSave);
      for (std::string_view property : {"_Color", "_BaseColor"}) {
        // Shaders differ in which of the two names they use, hence the check. White is neutral,
        // leaving the start colour to tint the smoke.
        if (material->HasProperty(property)) material->SetColor(property, engine::Color::white());
      }
      renderer->SetSharedMaterial(material);
    }
  }

  system->Play(true);
  engine::Destroy(gameObject(), lifetime + kLinger);
}

}  // namespace Zor::Combat
