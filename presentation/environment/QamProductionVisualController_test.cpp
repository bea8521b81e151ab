#include "presentation/environment/QamProductionVisualController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/testing/TemplateTest.h"
#include "player/SimpleVehicleController.h"
#include "presentation/environment/QamProductionModelMarker.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;

class QamProductionVisualControllerTest : public Presentation::Testing::TemplateTest {
 protected:
  static void RegisterCar() {
    engine::Resources::RegisterTemplate(std::string(QamProductionVisualController::VehiclePath), [] {
      engine::GameObject* root = engine::GameObject::Create("T12");
      for (const char* part : {"Body", "Cabin", "QAM_HIDDEN_UNTEXTURED_Shell"}) {
        engine::RenderPrimitives::AddRenderer(engine::GameObject::Create(part, root->transform()),
                                              engine::PrimitiveType::Cube);
      }
      return root;
    });
  }
  // A vehicle with a placeholder renderer of its own.
  Vehicles::SimpleVehicleController* MakeVehicle() {
    engine::GameObject* go = engine::GameObject::Create("VorudodoVehicle_0");
    placeholder = engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Box", go->transform()),
                                                        engine::PrimitiveType::Cube);
    return go->AddComponent<Vehicles::SimpleVehicleController>().get();
  }
  static engine::GameObject* Model(Vehicles::SimpleVehicleController* car) {
    engine::Transform* t = car->transform()->Find("QAM_PRODUCTION_VEHICLE");
    return t ? t->gameObject() : nullptr;
  }

  engine::Renderer* placeholder = nullptr;
};

TEST_F(QamProductionVisualControllerTest, DressesAVehicleOnceWithTheProductionModel) {
  RegisterCar();
  Vehicles::SimpleVehicleController* car = MakeVehicle();
  car->transform()->SetLocalScale({2, 2, 2});
  QamProductionVisualController::ApplyVehicleVisual(car);
  engine::GameObject* model = Model(car);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(model->transform()->localScale(), Vector3::one());
  EXPECT_EQ(model->GetComponent<QamProductionModelMarker>()->SourcePath(), "QAM/Vehicles/T12Driveable");
  EXPECT_FALSE(placeholder->enabled());
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) {
    EXPECT_EQ(r->enabled(), r->gameObject()->name() != "QAM_HIDDEN_UNTEXTURED_Shell") << r->gameObject()->name();
    EXPECT_EQ(r->shadowCastingMode(), engine::ShadowCastingMode::On);
    EXPECT_TRUE(r->receiveShadows());
  }
  EXPECT_TRUE(log().Contains(
      "QAM_STAGE7_VEHICLE_VISUAL_APPLIED owner=VorudodoVehicle_0 source=QAM/Vehicles/T12Driveable renderers=3"));

  // A second pass keeps the model and resets its scale.
  model->transform()->SetLocalScale({4, 4, 4});
  placeholder->SetEnabled(true);
  QamProductionVisualController::ApplyVehicleVisual(car);
  EXPECT_EQ(Model(car), model);
  EXPECT_EQ(model->transform()->localScale(), Vector3::one());
  EXPECT_FALSE(placeholder->enabled());
  EXPECT_EQ(log().CountContaining("QAM_STAGE7_VEHICLE_VISUAL_APPLIED"), 1);
}

TEST_F(QamProductionVisualControllerTest, AModelFromAnotherPathIsReplaced) {
  RegisterCar();
  Vehicles::SimpleVehicleController* car = MakeVehicle();
  engine::GameObject* stale = engine::GameObject::Create("QAM_PRODUCTION_VEHICLE", car->transform());
  stale->AddComponent<QamProductionModelMarker>()->SetSource("QAM/Vehicles/Old");
  QamProductionVisualController::ApplyVehicleVisual(car);
  EXPECT_TRUE(stale->IsDestroyed());
  ASSERT_NE(Model(car), nullptr);
  EXPECT_NE(Model(car), stale);
}

TEST_F(QamProductionVisualControllerTest, AMissingModelIsLoggedAndTheVehicleStaysUndressed) {
  Vehicles::SimpleVehicleController* car = MakeVehicle();
  QamProductionVisualController::ApplyVehicleVisual(car);
  QamProductionVisualController::ApplyVehicleVisual(nullptr);
  EXPECT_EQ(Model(car), nullptr);
  EXPECT_FALSE(placeholder->enabled());
  EXPECT_TRUE(log().Contains("QAM_STAGE7_VEHICLE_PREFAB_MISSING path=QAM/Vehicles/T12Driveable owner=VorudodoVehicle_0",
                             engine::LogType::Error));
  // Other kinds log nothing.
  QamProductionVisualController::ApplyProductionModel(car->gameObject(), "Models/None", "QAM_PRODUCTION_PLANE",
                                                      Vector3::one());
  EXPECT_EQ(log().CountContaining("PREFAB_MISSING"), 1);
}

TEST_F(QamProductionVisualControllerTest, ExternalReplacementNames) {
  for (const char* name : {"QAM_EXT_BUILDING_BUILDING_3", "QAM_EXT_TREE_9", "QAM_EXT_COVER_1"}) {
    engine::GameObject::Create(name);
  }
  struct Row {
    const char* name;
    bool replaced;
  };
  for (const Row& r : {Row{"BUILDING_3", true}, Row{"BUILDING_4", false}, Row{"TREE_TRUNK_9", true},
                       Row{"TREE_CROWN_9", true}, Row{"TREE_CROWN_1", false}, Row{"ROOF_anything", true},
                       Row{"COVER_1", true}, Row{"ROCK_1", false}, Row{"ROAD_MAIN_NS", false}, Row{"Crate", false}}) {
    EXPECT_EQ(QamProductionVisualController::HasExternalReplacement(r.name), r.replaced) << r.name;
  }
  engine::GameObject::Create("QAM_V2_ROAD_SURFACES");
  EXPECT_TRUE(QamProductionVisualController::HasExternalReplacement("ROAD_MAIN_NS"));
  EXPECT_TRUE(QamProductionVisualController::HasExternalReplacement("ROAD_DIAGONAL"));
}

}  // namespace
}  // namespace Zor::Presentation
