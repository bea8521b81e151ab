/*
 * Dresses objects built from plain cubes and checks which model ends up under which owner, which
 * renderers are on and at what scale. Templates are registered under the paths the controller
 * looks up, so a test chooses between a found and a missing model by registering one or not. The
 * fixtures build on one another: the first serves vehicles, names and environments, the second
 * adds a participant with a weapon and effects, and the third adds scene loads for the timed
 * passes. Dressed models are found by a fixed child name, and several tests run the controller
 * twice to show whether a second pass keeps, replaces or rescales them.
 */
#include "presentation/environment/QamProductionVisualController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchSeeding.h"
#include "presentation/environment/testing/TemplateTest.h"
#include "player/SimpleVehicleController.h"
#include "presentation/environment/QamProductionModelMarker.h"
#include "backend/LobbyState.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "player/HitscanWeapon.h"
#include "player/StarterVehicleInput.h"
#include "player/testing/VehicleTestScene.h"
#include "presentation/characters/QamWeaponFxRuntime.h"
#include "presentation/characters/QamWeaponHandFollower.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;

class QamProductionVisualControllerTest : public Presentation::Testing::TemplateTest {
 protected:
  // Without this call the vehicle path has no template, which is how the missing-model test gets
  // its case. The three cubes give the count renderers=3 in the log line, and the prefixed third
  // one must end up switched off.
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
  // Looks among the vehicle's children by the fixed model name and gives null when there is none,
  // so a test can tell an undressed vehicle from a dressed one.
  static engine::GameObject* Model(Vehicles::SimpleVehicleController* car) {
    engine::Transform* t = car->transform()->Find("QAM_PRODUCTION_VEHICLE");
    return t ? t->gameObject() : nullptr;
  }

  engine::Renderer* placeholder = nullptr;
};

TEST_F(QamProductionVisualControllerTest, DressesAVehicleOnceWithTheProductionModel) {
  RegisterCar();
  Vehicles::SimpleVehicleController* car = MakeVehicle();
  // The vehicle is scaled by 2 to show that the model's own local scale is still one: the model
  // grows with its owner and is not corrected for it.
  car->transform()->SetLocalScale({2, 2, 2});
  QamProductionVisualController::ApplyVehicleVisual(car);
  engine::GameObject* model = Model(car);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(model->transform()->localScale(), Vector3::one());
  EXPECT_EQ(model->GetComponent<QamProductionModelMarker>()->SourcePath(), "QAM/Vehicles/T12Driveable");
  EXPECT_FALSE(placeholder->enabled());
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) {
    // The hidden prefix alone decides the enabled state, while the shadow settings below are
    // expected on hidden and visible renderers alike.
    EXPECT_EQ(r->enabled(), r->gameObject()->name() != "QAM_HIDDEN_UNTEXTURED_Shell") << r->gameObject()->name();
    EXPECT_EQ(r->shadowCastingMode(), engine::ShadowCastingMode::On);
    EXPECT_TRUE(r->receiveShadows());
  }
  EXPECT_TRUE(log().Contains(
      "QAM_STAGE7_VEHICLE_VISUAL_APPLIED owner=VorudodoVehicle_0 source=QAM/Vehicles/T12Driveable renderers=3"));

  // A second pass keeps the model and resets its scale.
  model->transform()->SetLocalScale({4, 4, 4});
  // Switching the placeholder back on imitates something re-enabling it between passes. The second
  // pass has to turn it off again even though it builds no new model, and the log count of 1 shows
  // that nothing was rebuilt.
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
  // The stale object has the right name but a marker with a different source path. A match on name
  // alone would keep it; the path comparison is what causes the replacement.
  engine::GameObject* stale = engine::GameObject::Create("QAM_PRODUCTION_VEHICLE", car->transform());
  stale->AddComponent<QamProductionModelMarker>()->SetSource("QAM/Vehicles/Old");
  QamProductionVisualController::ApplyVehicleVisual(car);
  EXPECT_TRUE(stale->IsDestroyed());
  ASSERT_NE(Model(car), nullptr);
  EXPECT_NE(Model(car), stale);
}

TEST_F(QamProductionVisualControllerTest, AMissingModelIsLoggedAndTheVehicleStaysUndressed) {
  // RegisterCar is deliberately not called here. The placeholder is still switched off, so a
  // vehicle with a missing model shows nothing of its own, and the error log is what reports it.
  // The null vehicle must be accepted and must not add a second log entry.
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
  // The count stays at 1 after the plane call, so the error belongs to vehicles and a different
  // child name with an unknown path fails silently.
  EXPECT_EQ(log().CountContaining("PREFAB_MISSING"), 1);
}

TEST_F(QamProductionVisualControllerTest, ExternalReplacementNames) {
  // These objects stand in the scene only for their names. BUILDING_3 is looked up with its whole
  // name after the prefix, whereas a tree is matched by its number.
  for (const char* name : {"QAM_EXT_BUILDING_BUILDING_3", "QAM_EXT_TREE_9", "QAM_EXT_COVER_1"}) {
    engine::GameObject::Create(name);
  }
  struct Row {
    const char* name;
    bool replaced;
  };
  // TREE_TRUNK_9 and TREE_CROWN_9 both map to QAM_EXT_TREE_9, so one replacement covers both
  // parts, while TREE_CROWN_1 finds none. ROOF_ names count as replaced with no object present.
  // ROAD_MAIN_NS is false here only because the road surfaces object is created after this loop.
  for (const Row& r : {Row{"BUILDING_3", true}, Row{"BUILDING_4", false}, Row{"TREE_TRUNK_9", true},
                       Row{"TREE_CROWN_9", true}, Row{"TREE_CROWN_1", false}, Row{"ROOF_anything", true},
                       Row{"COVER_1", true}, Row{"ROCK_1", false}, Row{"ROAD_MAIN_NS", false}, Row{"Crate", false}}) {
    EXPECT_EQ(QamProductionVisualController::HasExternalReplacement(r.name), r.replaced) << r.name;
  }
  // One object stands for the whole road network: once it exists, both road names count as
  // replaced, whatever follows the prefix.
  engine::GameObject::Create("QAM_V2_ROAD_SURFACES");
  EXPECT_TRUE(QamProductionVisualController::HasExternalReplacement("ROAD_MAIN_NS"));
  EXPECT_TRUE(QamProductionVisualController::HasExternalReplacement("ROAD_DIAGONAL"));
}


// The one pass over a model's renderers leaves each renderer as the two whole walks do.
TEST_F(QamProductionVisualControllerTest, PreparingAModelMatchesTheMaterialAndProductionWalks) {
  engine::GameObject::Create("QAM_EXT_BUILDING_BUILDING_3");
  // Builds the same tree twice, so one copy can go through the two separate walks and the other
  // through the single pass. Each renderer starts with shadows off, which makes a renderer that
  // was passed over show up in the comparison.
  auto build = [](const char* rootName) {
    engine::GameObject* root = engine::GameObject::Create(rootName);
    engine::GameObject* inner = engine::GameObject::Create("Inner", root->transform());
    // Half of the renderers sit below an inactive object. A walk that skipped inactive children
    // would leave Crate switched off and fail the last check.
    inner->SetActive(false);
    int i = 0;
    for (const char* name : {"Body", "QAM_HIDDEN_UNTEXTURED_Shell", "BUILDING_3", "BUILDING_4", "ROOF_1", "Crate"}) {
      // Even positions go to the root and odd ones to the inactive object: Body, BUILDING_3 and
      // ROOF_1 are active, the other three are not.
      engine::Transform* parent = (i++ % 2) ? inner->transform() : root->transform();
      engine::Renderer* r = engine::RenderPrimitives::AddRenderer(engine::GameObject::Create(name, parent),
                                                                  engine::PrimitiveType::Cube);
      // The counter was already advanced above, so it runs from 1 to 6 here and the third and
      // sixth renderers, BUILDING_3 and Crate, start off. Crate has to be switched on by the pass,
      // while BUILDING_3 has to stay off.
      r->SetEnabled(i % 3 != 0);
      r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
      r->SetReceiveShadows(false);
    }
    return root;
  };
  engine::GameObject* walked = build("Walked");
  engine::GameObject* prepared = build("Prepared");
  // The materials walk comes before the production walk, and the single pass on the other copy is
  // held to the combined result of this order.
  QamProductionVisualController::EnsureUsableMaterials(walked);
  QamProductionVisualController::SetProductionRenderers(walked, true);
  QamProductionVisualController::PrepareModelRenderers(prepared->GetComponentsInChildren<engine::Renderer>(true));
  const auto expected = walked->GetComponentsInChildren<engine::Renderer>(true);
  const auto actual = prepared->GetComponentsInChildren<engine::Renderer>(true);
  ASSERT_EQ(actual.size(), expected.size());
  // Comparing sizes alone would let two empty lists pass, so the count of six is pinned as well.
  ASSERT_EQ(actual.size(), 6u);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const std::string& name = expected[i]->gameObject()->name();
    EXPECT_EQ(actual[i]->gameObject()->name(), name);
    EXPECT_EQ(actual[i]->enabledFlag(), expected[i]->enabledFlag()) << name;
    EXPECT_EQ(actual[i]->shadowCastingMode(), expected[i]->shadowCastingMode()) << name;
    EXPECT_EQ(actual[i]->receiveShadows(), expected[i]->receiveShadows()) << name;
    // Agreement between the two copies could also mean both are wrong, so the outcome is stated
    // outright. BUILDING_3 is off because its replacement object was created at the top,
    // BUILDING_4 has none and stays on, and ROOF_1 is off without one.
    if (name.starts_with("QAM_HIDDEN_UNTEXTURED_") || name == "BUILDING_3" || name == "ROOF_1") {
      EXPECT_FALSE(actual[i]->enabledFlag()) << name;
    } else {
      EXPECT_TRUE(actual[i]->enabledFlag()) << name;
    }
  }
}


using C = QamProductionVisualController;

// A model template at `path`: a root named `name` holding one box of `size` standing on the origin.
void RegisterBoxModel(std::string_view path, const std::string& name, const Vector3& size) {
  // Name and size are captured by value because the builder runs later, when the controller asks
  // for the model and the arguments of this call are gone.
  engine::Resources::RegisterTemplate(std::string(path), [name, size] {
    engine::GameObject* root = engine::GameObject::Create(name);
    engine::GameObject* box = engine::GameObject::Create("Box", root->transform());
    // The cube is centred on its own position, so lifting it by half its height puts its base at
    // zero: a 1.8 high character box is centred at 0.9.
    box->transform()->SetLocalPosition({0, size.y * 0.5f, 0});
    box->transform()->SetLocalScale(size);
    engine::RenderPrimitives::AddRenderer(box, engine::PrimitiveType::Cube);
    return root;
  });
}

// Searches direct children only and passes over destroyed ones. A replaced model can share its
// name with the new one, and without that check the old object could be returned in its place.
engine::GameObject* Child(engine::Component* owner, std::string_view name) {
  for (engine::Transform* t : owner->transform()->children()) {
    if (!t->IsDestroyed() && t->gameObject()->name() == name) return t->gameObject();
  }
  return nullptr;
}

TEST_F(QamProductionVisualControllerTest, CharacterIndexFromTheLobbysSelection) {
  EXPECT_EQ(C::SelectedCharacterIndex(), 2);  // no lobby state: soldier_02
  struct Row {
    const char* id;
    int index;
  };
  // The number after soldier_ is held to the range 1 to 6, so 9 gives 6 and both 0 and -2 give 1.
  // The prefix is matched without regard to case. Another prefix, a missing number or a blank id
  // falls back to 1, which differs from the 2 used when no lobby state exists.
  for (const Row& r : {Row{"soldier_04", 4}, Row{"soldier_9", 6}, Row{"soldier_x", 1}, Row{"hero_2", 1},
                       Row{"SOLDIER_03", 3}, Row{"soldier_0", 1}, Row{"soldier_-2", 1}, Row{"soldier_", 1},
                       Row{"", 1}, Row{"   ", 1}}) {
    EXPECT_EQ(C::CharacterIndexForId(r.id), r.index) << r.id;
  }
  auto* lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  lobby->SetCharacter("soldier_04");
  EXPECT_EQ(C::SelectedCharacterIndex(), 4);
  // The index is padded to two digits in the path, so 4 becomes 04.
  EXPECT_EQ(C::CharacterPath(4), "Models/QAM/Production/qam_character_04");
}

TEST_F(QamProductionVisualControllerTest, BotsAreDressedByTheHashOfTheirName) {
  // Each call makes a new object with the same object name, so equal results for equal bot names
  // show that the index depends on the bot's name and not on the object.
  auto bot = [](const char* name) {
    auto* p = engine::GameObject::Create("BotProduction(Clone)")->AddComponent<BattleRoyale::MatchParticipant>().get();
    p->ConfigureAsBot(name);
    return p;
  };
  struct Row {
    const char* name;
    int index;
  };
  // The long name hashes negative and is negated.
  for (const Row& r : {Row{"Bot 1", 2}, Row{"Bot 2", 3}, Row{"Bot 7", 2},
                       Row{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 6}}) {
    EXPECT_EQ(C::BotCharacterIndex(*bot(r.name)), r.index) << r.name;
    EXPECT_EQ(C::BotCharacterIndex(*bot(r.name)), C::BotCharacterIndex(*bot(r.name)));
  }
  BattleRoyale::MatchParticipant* blank = bot("");
  // A name made only of blanks counts as no name, and the index is then taken from the hash of the
  // object's instance id written in decimal.
  blank->displayName = " ";
  const std::string id = std::to_string(blank->gameObject()->GetInstanceID());
  std::int32_t h = BattleRoyale::MatchSeeding::StableHash(id, 17);
  // Repeats the controller's arithmetic. INT32_MIN has no positive counterpart, so it is mapped to
  // 0 before negation could overflow. The remainder by 6 plus 1 gives an index from 1 to 6; a hash
  // of -8, for example, becomes 8 and gives 3.
  h = h == INT32_MIN ? 0 : (h < 0 ? -h : h);
  EXPECT_EQ(C::BotCharacterIndex(*blank), 1 + h % 6);
}

TEST_F(QamProductionVisualControllerTest, WeaponModelByClass) {
  using Combat::WeaponClass;
  struct Row {
    int weaponClass;
    std::string_view path;
  };
  // Classes 3, 6 and 9 share the rifle model, as does a null config below, so the rifle is the
  // fallback as well as a choice of its own.
  for (const Row& r : {Row{0, C::ScarlPath}, Row{1, C::Mp5Path}, Row{2, C::M24Path}, Row{3, C::RiflePath},
                       Row{4, C::AwmPath}, Row{5, C::Ak74Path}, Row{6, C::RiflePath}, Row{9, C::RiflePath}}) {
    Combat::WeaponConfig config;
    config.weaponClass = static_cast<WeaponClass>(r.weaponClass);
    EXPECT_EQ(C::ResolveWeaponVisualPath(&config), r.path) << r.weaponClass;
  }
  EXPECT_EQ(C::ResolveWeaponVisualPath(nullptr), "Models/QAM/Production/qam_assault_rifle");
}

// A participant carrying a weapon with a legacy model, a muzzle-flash particle system and a tracer line.
class QamProductionDressingTest : public QamProductionVisualControllerTest {
 protected:
  void SetUp() override {
    QamProductionVisualControllerTest::SetUp();
    // Every index a bot can hash to has a template, so changing the bot's name in a test cannot
    // lead to a missing character model.
    for (int i = 1; i <= 6; ++i) RegisterBoxModel(C::CharacterPath(i), "Character", {0.5f, 1.8f, 0.3f});
    // Only three weapon models are registered. A test that switches to a class using another path
    // has to register that path first.
    for (std::string_view path : {C::ScarlPath, C::RiflePath, C::Mp5Path}) {
      // The template root takes the last part of the path as its name. With no slash in the path,
      // rfind gives npos, adding 1 wraps to 0, and the whole path is used.
      RegisterBoxModel(path, std::string(path.substr(path.rfind('/') + 1)), {0.06f, 0.1f, 0.9f});
    }
    RegisterBoxModel(C::ParachutePath, "Canopy", {4.0f, 0.5f, 4.0f});
    engine::GameObject* go = engine::GameObject::Create("RuntimeLocalPlayer");
    participant = go->AddComponent<BattleRoyale::MatchParticipant>().get();
    // The participant is set up as a bot so that its model follows from its name rather than from
    // the lobby: Bot 2 gives index 3.
    participant->ConfigureAsBot("Bot 2");
    legacyBody = engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Body", go->transform()),
                                                       engine::PrimitiveType::Capsule);
    engine::GameObject* gun = engine::GameObject::Create("Rifle", go->transform());
    weapon = gun->AddComponent<Combat::HitscanWeapon>().get();
    SetClass(Combat::WeaponClass::Assault);
    legacyGun = engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("RifleMesh", gun->transform()),
                                                      engine::PrimitiveType::Cube);
    // The particle renderer is fetched from the object after only the particle system was added,
    // so it relies on that component bringing its renderer along. The pass test asserts that the
    // pointer is not null before using it.
    muzzle = engine::GameObject::Create("QAM_MuzzleFx", gun->transform())
                 ->AddComponent<engine::ParticleSystem>()
                 ->gameObject()
                 ->GetComponent<engine::ParticleSystemRenderer>();
    tracer = engine::GameObject::Create("Tracer", gun->transform())->AddComponent<engine::LineRenderer>().get();
  }
  // Gives the weapon a fresh config instead of editing the current one, so it can be called again
  // between two passes to imitate a change of weapon.
  void SetClass(Combat::WeaponClass weaponClass) {
    auto config = std::make_shared<Combat::WeaponConfig>();
    config->weaponClass = weaponClass;
    weapon->Configure(config, nullptr, nullptr, nullptr);
  }

  BattleRoyale::MatchParticipant* participant = nullptr;
  Combat::HitscanWeapon* weapon = nullptr;
  engine::Renderer* legacyBody = nullptr;
  engine::Renderer* legacyGun = nullptr;
  engine::Renderer* muzzle = nullptr;
  engine::Renderer* tracer = nullptr;
};

// The legacy meshes must go dark while the muzzle flash and the tracer, which are renderers below
// the same weapon, stay on. Hiding every renderer under the gun would take the firing effects
// away.
TEST_F(QamProductionDressingTest, APassDressesCharactersAndWeaponsAndKeepsTheEffects) {
  ASSERT_NE(muzzle, nullptr);
  C::Apply();
  engine::GameObject* character = Child(participant, "QAM_PRODUCTION_CHARACTER");
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->GetComponent<QamProductionModelMarker>()->SourcePath(),
            "Models/QAM/Production/qam_character_03");  // "Bot 2"
  engine::GameObject* gunModel = Child(weapon, "QAM_PRODUCTION_WEAPON");
  ASSERT_NE(gunModel, nullptr);
  // The assault class resolves to the first of the registered weapon paths, so this also proves
  // that the config set in SetUp reached the choice.
  EXPECT_EQ(gunModel->GetComponent<QamProductionModelMarker>()->SourcePath(), C::ScarlPath);
  EXPECT_EQ(gunModel->transform()->localScale(), Vector3(0.3f, 0.3f, 0.3f));
  EXPECT_FALSE(legacyBody->enabled());
  EXPECT_FALSE(legacyGun->enabled());
  EXPECT_TRUE(muzzle->enabled());
  EXPECT_TRUE(tracer->enabled());
  EXPECT_NE(weapon->GetComponent<BattleRoyale::QamWeaponHandFollower>(), nullptr);
  EXPECT_NE(weapon->GetComponent<BattleRoyale::QamWeaponFxRuntime>(), nullptr);
  // No parachute controller: no canopy.
  EXPECT_EQ(Child(participant, "QAM_PRODUCTION_PARACHUTE"), nullptr);

  // The weapon changes class: its model is replaced on the next pass; the character model keeps its fitted scale.
  character->transform()->SetLocalScale({1.1f, 1.1f, 1.1f});
  // The shotgun class uses the rifle path, so the path stored in the weapon model's marker no
  // longer fits and the model is rebuilt. The character's path is unchanged, which is why its
  // object survives.
  SetClass(Combat::WeaponClass::Shotgun);
  C::Apply();
  EXPECT_TRUE(gunModel->IsDestroyed());
  engine::GameObject* rifle = Child(weapon, "QAM_PRODUCTION_WEAPON");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetComponent<QamProductionModelMarker>()->SourcePath(), C::RiflePath);
  EXPECT_EQ(Child(participant, "QAM_PRODUCTION_CHARACTER"), character);
  // An existing character keeps the scale it has, unlike a vehicle model, whose scale is reset to
  // one on each pass. Resetting it here would undo the fit.
  EXPECT_EQ(character->transform()->localScale(), Vector3(1.1f, 1.1f, 1.1f));
  // The follower belongs to the weapon and not to its model, so replacing the model must reuse it.
  // A second one would mean that each pass adds another.
  EXPECT_EQ(weapon->gameObject()->GetComponents<BattleRoyale::QamWeaponHandFollower>().size(), 1u);
}

TEST_F(QamProductionDressingTest, AParachuteIsShownByItsControllerOnlyWhileOpen) {
  auto* parachute = participant->gameObject()->AddComponent<BattleRoyale::ParachuteController>().get();
  C::Apply();
  engine::GameObject* canopy = Child(participant, "QAM_PRODUCTION_PARACHUTE");
  ASSERT_NE(canopy, nullptr);
  EXPECT_EQ(canopy->transform()->localPosition(), Vector3(0.0f, 1.65f, 0.0f));
  EXPECT_EQ(canopy->transform()->localScale(), Vector3(0.95f, 0.95f, 0.95f));
  // The canopy carries no source marker, so a later pass recognises it by its child name alone.
  EXPECT_EQ(canopy->GetComponent<QamProductionModelMarker>(), nullptr);
  EXPECT_FALSE(canopy->activeSelf());
  EXPECT_FALSE(parachute->IsOpen());
  // The second pass puts the scale back to 0.95 on the same object, so a canopy behaves like a
  // vehicle model here and not like a character.
  canopy->transform()->SetLocalScale({3, 3, 3});
  C::Apply();
  EXPECT_EQ(Child(participant, "QAM_PRODUCTION_PARACHUTE"), canopy);
  EXPECT_EQ(canopy->transform()->localScale(), Vector3(0.95f, 0.95f, 0.95f));
}

TEST_F(QamProductionDressingTest, ADriverHasItsCharacterAndWeaponModelsHidden) {
  Zor::Testing::MakeBlock("Floor", {0, -1, 0}, {400, 2, 400});
  // The participant from SetUp is replaced by one that can drive. Its weapon, meshes and effects
  // go with it, so only participant and weapon are pointed at new objects, and this test must
  // leave the other fixture pointers alone.
  engine::DestroyImmediate(participant->gameObject());
  Vehicles::StarterVehicleInput* driver = Zor::Testing::MakeTestDriver({0, 0, 0});
  participant = driver->gameObject()->AddComponent<BattleRoyale::MatchParticipant>().get();
  participant->ConfigureAsBot("Bot 1");
  weapon = engine::GameObject::Create("Rifle", driver->transform())->AddComponent<Combat::HitscanWeapon>().get();
  SetClass(Combat::WeaponClass::Assault);
  Zor::Testing::MakeTestCar("Car", {3, 0, 0});
  // One step runs before the pass and before the driver tries to enter the car, so the new objects
  // have gone through a frame by then.
  Step();
  C::Apply();
  // Counts renderers that are on. The registered models hold a single box each, so 1 means shown
  // and 0 means hidden.
  auto renderersOn = [](engine::GameObject* model) {
    int on = 0;
    for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) on += r->enabled() ? 1 : 0;
    return on;
  };
  ASSERT_NE(Child(participant, "QAM_PRODUCTION_CHARACTER"), nullptr);
  EXPECT_EQ(renderersOn(Child(participant, "QAM_PRODUCTION_CHARACTER")), 1);
  driver->ToggleVehicleInteraction();
  ASSERT_TRUE(driver->IsDriving());
  C::Apply();
  EXPECT_EQ(renderersOn(Child(participant, "QAM_PRODUCTION_CHARACTER")), 0);
  EXPECT_EQ(renderersOn(Child(weapon, "QAM_PRODUCTION_WEAPON")), 0);
  // Leaving the car and running another pass brings both models back, so hiding is undone by a
  // pass and is not a lasting change.
  driver->ToggleVehicleInteraction();
  C::Apply();
  EXPECT_EQ(renderersOn(Child(participant, "QAM_PRODUCTION_CHARACTER")), 1);
  EXPECT_EQ(renderersOn(Child(weapon, "QAM_PRODUCTION_WEAPON")), 1);
}

// A root with one renderer per box (centre, size).
engine::GameObject* BoxesRoot(const char* name, std::initializer_list<std::pair<Vector3, Vector3>> boxes) {
  engine::GameObject* root = engine::GameObject::Create(name);
  for (const auto& [centre, size] : boxes) {
    engine::GameObject* box = engine::GameObject::Create("Piece", root->transform());
    box->transform()->SetPosition(centre);
    box->transform()->SetLocalScale(size);
    engine::RenderPrimitives::AddRenderer(box, engine::PrimitiveType::Cube);
  }
  return root;
}

TEST_F(QamProductionVisualControllerTest, EnvironmentBoundsLimits) {
  struct Row {
    Vector3 size;
    bool sane;
  };
  // The larger of the two ground sides decides: 149 is too small and 210 too large, while 150 and
  // 205 are accepted, even when the other side is only 10. Height is judged separately, with 40
  // accepted and 41 refused.
  for (const Row& r : {Row{{149, 10, 120}, false}, Row{{210, 10, 160}, false}, Row{{180, 41, 180}, false},
                       Row{{150, 40, 205}, true}, Row{{205, 1, 10}, true}, Row{{10, 1, 150}, true}}) {
    engine::GameObject* root = BoxesRoot("Env", {{Vector3(0, 0, 0), r.size}});
    EXPECT_EQ(C::EnvironmentBoundsAreSane(root), r.sane) << r.size.x << "x" << r.size.y << "x" << r.size.z;
  }
  // Two pieces are united, a disabled one counts, a non-finite one fails, no renderer fails.
  engine::GameObject* split = BoxesRoot("Env", {{Vector3(-50, 0, 0), Vector3(60, 2, 60)},
                                                {Vector3(50, 0, 0), Vector3(60, 2, 60)}});
  split->GetComponentsInChildren<engine::Renderer>()[1]->SetEnabled(false);
  EXPECT_TRUE(C::EnvironmentBoundsAreSane(split));  // 160 m wide
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first box would pass by itself, so the refusal can come only from the piece at a
  // non-finite position.
  engine::GameObject* broken = BoxesRoot("Env", {{Vector3(0, 0, 0), Vector3(180, 2, 180)},
                                                 {Vector3(nan, 0, 0), Vector3(1, 1, 1)}});
  EXPECT_FALSE(C::EnvironmentBoundsAreSane(broken));
  EXPECT_FALSE(C::EnvironmentBoundsAreSane(engine::GameObject::Create("Empty")));
  EXPECT_FALSE(C::EnvironmentBoundsAreSane(nullptr));
}

TEST_F(QamProductionVisualControllerTest, AnAcceptedEnvironmentHidesTheLegacyWorld) {
  // The terrain gives the 180 width that makes the model acceptable; the roof and the prop are
  // small and lie inside it. Height runs from -1 to 5.5, well under the limit.
  engine::Resources::RegisterTemplate(std::string(C::EnvironmentV2Path), [] {
    engine::GameObject* root = BoxesRoot("Island", {{Vector3(0, -0.5f, 0), Vector3(180, 1, 180)}});
    root->GetComponentsInChildren<engine::Renderer>()[0]->gameObject()->SetName("ENV_TERRAIN");
    BoxesRoot("ROOF_A", {{Vector3(0, 5, 0), Vector3(4, 1, 4)}})->transform()->SetParent(root->transform());
    BoxesRoot("Props", {{Vector3(10, 1, 0), Vector3(1, 1, 1)}})->transform()->SetParent(root->transform());
    // The renderer sits on the child and not on the container, so the child needs the telling name
    // as well: the checks below read the name of the renderer's own object.
    root->transform()->Find("ROOF_A")->GetChild(0)->gameObject()->SetName("ROOF_A");
    root->transform()->Find("Props")->GetChild(0)->gameObject()->SetName("QAM_HIDDEN_UNTEXTURED_X");
    return root;
  });
  engine::GameObject* legacy = BoxesRoot("CindrelRuntimeWorld", {{Vector3(0, 1, 0), Vector3(2, 2, 2)}});
  engine::GameObject* ground = BoxesRoot("RuntimeSafetyGround", {{Vector3(0, -1, 0), Vector3(500, 1, 500)}});
  EXPECT_TRUE(C::EnsureEnvironmentV2());
  engine::GameObject* env = engine::GameObject::Find("QAM_PRODUCTION_ENVIRONMENT");
  ASSERT_NE(env, nullptr);
  EXPECT_NE(env->GetComponent<QamRuntimeEnvironmentV2Marker>(), nullptr);
  EXPECT_EQ(env->transform()->parent(), nullptr);
  auto enabledOf = [env](std::string_view name) {
    for (engine::Renderer* r : env->GetComponentsInChildren<engine::Renderer>(true)) {
      if (r->gameObject()->name() == name) return r->enabled();
    }
    // A name that is not found is reported as a failure. Returning false alone would let a
    // misspelt name satisfy the checks that expect a hidden renderer.
    ADD_FAILURE() << name;
    return false;
  };
  EXPECT_TRUE(enabledOf("ENV_TERRAIN"));
  EXPECT_FALSE(enabledOf("ROOF_A"));
  EXPECT_FALSE(enabledOf("QAM_HIDDEN_UNTEXTURED_X"));

  C::Apply();
  // The pass finds the root made by the earlier call and uses it again; a second one would leave
  // two environments on top of each other.
  EXPECT_EQ(engine::GameObject::FindAll("QAM_PRODUCTION_ENVIRONMENT", true).size(), 1u);
  EXPECT_FALSE(legacy->GetComponentsInChildren<engine::Renderer>()[0]->enabled());
  EXPECT_FALSE(ground->GetComponentsInChildren<engine::Renderer>()[0]->enabled());
  EXPECT_FALSE(enabledOf("QAM_HIDDEN_UNTEXTURED_X"));

  // A marked root that stops being acceptable shows the legacy world again and is kept.
  env->transform()->SetLocalScale({2, 1, 2});
  C::Apply();
  EXPECT_FALSE(env->IsDestroyed());
  EXPECT_TRUE(legacy->GetComponentsInChildren<engine::Renderer>()[0]->enabled());
  EXPECT_FALSE(ground->GetComponentsInChildren<engine::Renderer>()[0]->enabled());
}

TEST_F(QamProductionVisualControllerTest, AnUnacceptableTemplateIsDestroyedAndAMissingOneShowsTheLegacyWorld) {
  engine::GameObject* legacy = BoxesRoot("Dryfield_Prototype", {{Vector3(0, 1, 0), Vector3(2, 2, 2)}});
  // The renderer is turned off by hand first, so finding it on after the pass proves that the pass
  // switched it on.
  legacy->GetComponentsInChildren<engine::Renderer>()[0]->SetEnabled(false);
  EXPECT_FALSE(C::EnsureEnvironmentV2());
  C::Apply();
  EXPECT_TRUE(legacy->GetComponentsInChildren<engine::Renderer>()[0]->enabled());

  engine::Resources::RegisterTemplate(std::string(C::EnvironmentV2Path),
                                      [] { return BoxesRoot("Island", {{Vector3(0, 0, 0), Vector3(100, 1, 100)}}); });
  EXPECT_FALSE(C::EnsureEnvironmentV2());
  engine::GameObject* made = engine::GameObject::Find("QAM_PRODUCTION_ENVIRONMENT");
  // Both outcomes are allowed because a destroyed object may still be found by name for a while.
  EXPECT_TRUE(made == nullptr || made->IsDestroyed());
}

// The passes: a "Match" load starts 32 passes a quarter second apart, after one frame; a lobby does not.
class QamProductionPassesTest : public QamProductionDressingTest {
 protected:
  static void Load(const char* scene) {
    // The scene is registered with an empty builder, so whatever is in it comes from the test
    // itself.
    engine::SceneManager::RegisterScene(scene, [] {});
    engine::SceneManager::LoadScene(scene);
  }
};

TEST_F(QamProductionPassesTest, PassesRunAfterAMatchLoadAndFinishInALobbyLoadedMeanwhile) {
  // Removes the participant made in SetUp, so the bot created later is the one left for the passes
  // to dress.
  engine::DestroyImmediate(participant->gameObject());
  Load("Match");
  Step();
  // The match is already loaded when the controller starts, so the first pass shows that an active
  // match counts and not only a load that comes later. The second call below must reuse the
  // instance.
  C::Bootstrap();
  C* controller = C::Instance();
  ASSERT_NE(controller, nullptr);
  C::Bootstrap();
  EXPECT_EQ(engine::FindObjectsOfType<C>().size(), 1u);
  EXPECT_EQ(controller->passesRun, 0);
  Step();
  EXPECT_EQ(controller->passesRun, 1);
  // With a pass at once and then one every quarter second, 0.75 seconds are enough for four; 0.9
  // leaves some room for the frame length.
  RunFor(0.9);
  const int beforeLobby = controller->passesRun;
  EXPECT_GE(beforeLobby, 4);
  Load("Lobby");
  Step();
  // Made in the lobby 1 s after the match load: the match's remaining passes dress it; the lobby starts none.
  auto* late = engine::GameObject::Create("LobbyBot")->AddComponent<BattleRoyale::MatchParticipant>().get();
  late->ConfigureAsBot("Bot 7");
  RunFor(1.0);
  EXPECT_NE(Child(late, "QAM_PRODUCTION_CHARACTER"), nullptr);
  // The 32 passes span 31 gaps of 0.25, or 7.75 seconds. About 12 seconds have gone by at this
  // point, so the count has had time to go past 32 if nothing stopped it.
  RunFor(10.0);
  EXPECT_EQ(controller->passesRun, 32);
  // A later lobby load starts nothing.
  Load("Lobby");
  RunFor(2.0);
  EXPECT_EQ(controller->passesRun, 32);
  engine::Destroy(controller->gameObject());
  // Destruction takes effect with the step, and only then is the instance expected to be empty.
  Step();
  EXPECT_EQ(C::Instance(), nullptr);
}

}  // namespace
}  // namespace Zor::Presentation
