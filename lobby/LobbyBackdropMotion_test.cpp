/*
 * Checks the drift of two layers around an empty slot against the sine formula worked out by hand,
 * then the dust multiplier with and without a particle system.
 */
#include "lobby/LobbyBackdropMotion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

class LobbyBackdropMotionTest : public engine::testing::EngineTest {};

TEST_F(LobbyBackdropMotionTest, LayersDriftFromTheirOriginsNearerOnesFurtherAndDustThinsInLowPower) {
  engine::GameObject* host = engine::GameObject::Create("Backdrop");
  // Kept inactive while the layers are assigned, because Awake records the origins and must see
  // the full list.
  host->SetActive(false);
  auto motion = host->AddComponent<LobbyBackdropMotion>();
  engine::GameObject* far = engine::GameObject::Create("Far");
  engine::GameObject* near = engine::GameObject::Create("Near");
  far->transform()->SetLocalPosition({1.0f, 2.0f, 3.0f});
  near->transform()->SetLocalPosition({-1.0f, 0.5f, 0.0f});
  // The empty middle slot still counts, so the near layer has index 2 of 3: its factor is 3 / 3
  // and its phase 2 * 0.8 = 1.6.
  motion->distantLayers = {far->transform(), nullptr, near->transform()};
  host->SetActive(true);
  ASSERT_EQ(motion->origins.size(), 3u);
  RunFor(2.0);
  const float t = engine::Time::unscaledTime();
  EXPECT_NEAR(far->transform()->localPosition().x, 1.0f + 1 * 0.35f * std::sin(t * 0.12f) / 3, 1e-4f);
  EXPECT_NEAR(near->transform()->localPosition().x, -1.0f + 3 * 0.35f * std::sin(1.6f + t * 0.12f) / 3, 1e-4f);
  EXPECT_FLOAT_EQ(near->transform()->localPosition().y, 0.5f);
  EXPECT_FLOAT_EQ(far->transform()->localPosition().z, 3.0f);

  motion->SetLowPower(true);  // no dust: nothing happens
  auto dust = engine::GameObject::Create("Dust")->AddComponent<engine::ParticleSystem>();
  motion->dust = dust.get();
  motion->SetLowPower(true);
  EXPECT_FLOAT_EQ(dust->emission().rateOverTimeMultiplier, 0.35f);
  motion->SetLowPower(false);
  EXPECT_FLOAT_EQ(dust->emission().rateOverTimeMultiplier, 1.0f);
}

}  // namespace
}  // namespace Zor::Presentation
