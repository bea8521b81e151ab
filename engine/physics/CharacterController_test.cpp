#include "engine/physics/CharacterController.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

constexpr float kRestY = 1.08f;  // capsule of height 2 resting on y = 0 with the default skin

class CharacterControllerTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Box("floor", {0, -0.5f, 0}, {100, 1, 100});
  }
  BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size,
                   const Quaternion& rotation = Quaternion::identity()) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPositionAndRotation(position, rotation);
    BoxCollider* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  // A ramp rising along +x from the ground line x = `startX`, at `degrees`.
  BoxCollider* Ramp(float degrees, float startX, float length = 20.0f) {
    const float t = degrees * Mathf::Deg2Rad;
    const Vector3 n(-std::sin(t), std::cos(t), 0);
    const Vector3 u(std::cos(t), std::sin(t), 0);
    const Vector3 center = Vector3(startX, 0, 0) + u * (length * 0.5f) - n * 0.5f;
    return Box("ramp", center, {length, 1, 6}, Quaternion::FromToRotation(Vector3::up(), n));
  }
  CharacterController* Player(const Vector3& position) {
    GameObject* go = GameObject::Create("player");
    go->transform()->SetPosition(position);
    return go->AddComponent<CharacterController>();
  }
  // Walks `frames` moves of `step` along +x with a little gravity, one frame each.
  void Walk(CharacterController* cc, int frames, const Vector3& step = {0.1f, -0.1f, 0}) {
    for (int i = 0; i < frames; ++i) {
      cc->Move(step);
      Step(1.0f / 60.0f);
    }
  }
  Vector3 Pos(CharacterController* cc) { return cc->transform()->position(); }
};

TEST_F(CharacterControllerTest, DefaultsMatchTheDocumentedValues) {
  CharacterController* cc = Player({0, kRestY, 0});
  EXPECT_EQ(cc->height(), 2.0f);
  EXPECT_EQ(cc->radius(), 0.5f);
  EXPECT_EQ(cc->center(), Vector3::zero());
  EXPECT_EQ(cc->slopeLimit(), 45.0f);
  EXPECT_FLOAT_EQ(cc->stepOffset(), 0.3f);
  EXPECT_FLOAT_EQ(cc->skinWidth(), 0.08f);
  EXPECT_FLOAT_EQ(cc->minMoveDistance(), 0.001f);
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(CharacterControllerTest, GroundedOnFlatGroundAndNotInTheAir) {
  CharacterController* ground = Player({0, 1.5f, 0});
  const CollisionFlags flags = ground->Move({0, -1, 0});
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Below));
  EXPECT_TRUE(ground->isGrounded());
  EXPECT_NEAR(Pos(ground).y, kRestY, 0.002f);
  // Staying on the ground under a little gravity, frame after frame.
  for (int i = 0; i < 10; ++i) {
    ground->Move({0.05f, -0.05f, 0});
    EXPECT_TRUE(ground->isGrounded());
  }
  EXPECT_NEAR(Pos(ground).y, kRestY, 0.002f);

  CharacterController* air = Player({20, 10, 0});
  EXPECT_EQ(air->Move({0, -0.1f, 0}), CollisionFlags::None);
  EXPECT_FALSE(air->isGrounded());
  EXPECT_NEAR(Pos(air).y, 9.9f, 1e-4f);
}

TEST_F(CharacterControllerTest, SlidesAlongAWall) {
  Box("wall", {2, 2, 0}, {1, 4, 40});  // face at x = 1.5
  CharacterController* cc = Player({0, kRestY, 0});
  CollisionFlags last = CollisionFlags::None;
  for (int i = 0; i < 30; ++i) last = cc->Move({0.2f, -0.05f, 0.2f});
  EXPECT_TRUE(HasFlag(last, CollisionFlags::Sides));
  EXPECT_TRUE(HasFlag(last, CollisionFlags::Below));
  EXPECT_NEAR(Pos(cc).x, 1.5f - 0.5f - 0.08f, 0.01f);
  EXPECT_GT(Pos(cc).z, 5.5f);  // kept moving along the wall
  EXPECT_NEAR(Pos(cc).y, kRestY, 0.005f);
}

TEST_F(CharacterControllerTest, StepsOntoALowLedgeAndIsStoppedByAHighOne) {
  struct Case {
    const char* name;
    float stepHeight;
    bool climbs;
  };
  for (const Case& c : {Case{"0.25 m", 0.25f, true}, Case{"0.6 m", 0.6f, false}}) {
    SCOPED_TRACE(c.name);
    const float z = c.climbs ? 20.0f : 40.0f;
    Box(std::string("step ") + c.name, {6, c.stepHeight * 0.5f, z}, {10, c.stepHeight, 4});  // from x = 1
    CharacterController* cc = Player({0, kRestY, z});
    cc->Move({0, -0.1f, 0});
    Walk(cc, 40);
    if (c.climbs) {
      EXPECT_GT(Pos(cc).x, 3.5f);
      EXPECT_NEAR(Pos(cc).y, c.stepHeight + kRestY, 0.01f);
      EXPECT_TRUE(cc->isGrounded());
    } else {
      EXPECT_NEAR(Pos(cc).x, 1.0f - 0.5f - 0.08f, 0.03f);
      EXPECT_NEAR(Pos(cc).y, kRestY, 0.01f);
      EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    }
    cc->gameObject()->SetActive(false);
  }
}

TEST_F(CharacterControllerTest, WalksAGentleSlopeAndRefusesASteepOne) {
  struct Case {
    const char* name;
    float degrees;
    bool climbs;
  };
  for (const Case& c : {Case{"20 degrees", 20.0f, true}, Case{"60 degrees", 60.0f, false}}) {
    SCOPED_TRACE(c.name);
    BoxCollider* ramp = Ramp(c.degrees, 1.0f);
    CharacterController* cc = Player({0, kRestY, 0});
    cc->Move({0, -0.1f, 0});
    Walk(cc, 60);
    const Vector3 p = Pos(cc);
    if (c.climbs) {
      EXPECT_GT(p.x, 4.5f);
      // On the slope: the capsule's lowest point sits on the surface (skin included, measured along the normal).
      const float t = c.degrees * Mathf::Deg2Rad;
      const float surface = (p.x - 1.0f) * std::tan(t);
      EXPECT_NEAR(p.y - 1.0f + 0.5f - 0.5f / std::cos(t), surface, 0.1f);
      EXPECT_TRUE(cc->isGrounded());
    } else {
      EXPECT_LT(p.y, kRestY + 0.05f);
      EXPECT_LT(p.x, 1.3f);
      EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    }
    cc->gameObject()->SetActive(false);
    ramp->gameObject()->SetActive(false);
  }
}

TEST_F(CharacterControllerTest, HitsACeilingWhileMovingUp) {
  Box("ceiling", {0, 3.5f, 0}, {10, 1, 10});  // underside at y = 3
  CharacterController* cc = Player({0, kRestY, 0});
  const CollisionFlags flags = cc->Move({0, 2, 0});
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Above));
  EXPECT_NEAR(Pos(cc).y, 3.0f - 1.0f - 0.08f, 0.01f);
}

TEST_F(CharacterControllerTest, VelocityIsTheLastMoveOverTheFrameTime) {
  CharacterController* cc = Player({0, kRestY, 0});
  Step(0.05f);
  cc->Move({0.5f, 0, 0});
  EXPECT_NEAR(cc->velocity().x, 10.0f, 1e-3f);
  EXPECT_NEAR(cc->velocity().y, 0.0f, 1e-3f);
  EXPECT_EQ(cc->Move({0.0001f, 0, 0}), CollisionFlags::None);  // below the minimum move distance
  EXPECT_EQ(cc->velocity(), Vector3::zero());
}

TEST_F(CharacterControllerTest, DisabledControllersDoNotMoveAndWarn) {
  CharacterController* cc = Player({0, 5, 0});
  cc->SetEnabled(false);
  cc->transform()->SetPosition({3, 5, 0});  // teleport while disabled
  EXPECT_EQ(cc->Move({0, -10, 0}), CollisionFlags::None);
  EXPECT_EQ(Pos(cc), Vector3(3, 5, 0));
  EXPECT_TRUE(log().Contains("not active and enabled", LogType::Warning));
  cc->SetEnabled(true);
  cc->Move({0, -10, 0});
  EXPECT_NEAR(Pos(cc).y, kRestY, 0.002f);
  EXPECT_NEAR(Pos(cc).x, 3.0f, 1e-4f);
}

TEST_F(CharacterControllerTest, ShapeChangesAtRunTimeAffectTheNextMove) {
  Box("ceiling", {0, 2.5f, 0}, {10, 1, 10});  // underside at y = 2
  CharacterController* cc = Player({0, 0.58f, 0});
  cc->SetHeight(1.0f);  // crouched: fits under the ceiling
  cc->Move({0, -0.1f, 0});
  EXPECT_NEAR(Pos(cc).y, 0.58f, 0.005f);
  cc->SetCenter({0, 0.5f, 0});
  cc->SetRadius(0.3f);
  cc->Move({0, -1, 0});
  EXPECT_NEAR(Pos(cc).y, 0.08f, 0.005f);  // the capsule's bottom is now at the transform's position
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({-5, 0.5f, 0}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.collider, cc);
  EXPECT_NEAR(hit.distance, 4.7f, 1e-3f);
}

TEST_F(CharacterControllerTest, BlocksOnOtherControllersAndIgnoresItsOwnChildren) {
  CharacterController* other = Player({2, kRestY, 0});
  CharacterController* cc = Player({0, kRestY, 0});
  GameObject* hitbox = GameObject::Create("hitbox", cc->transform());
  hitbox->AddComponent<BoxCollider>()->SetSize({3, 1, 3});
  for (int i = 0; i < 20; ++i) cc->Move({0.1f, -0.05f, 0});
  EXPECT_NEAR(Pos(cc).x, 2.0f - 1.0f - 0.08f, 0.01f);
  (void)other;
}

class HitRecorder : public Behaviour {
  ZOR_COMPONENT(HitRecorder)

 public:
  std::vector<std::string> names;
  std::vector<Vector3> normals;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override {
    names.push_back(hit.collider->gameObject()->name());
    normals.push_back(hit.normal);
  }
};

TEST_F(CharacterControllerTest, ReportsWhatEachMoveTouched) {
  Box("wall", {2, 2, 0}, {1, 4, 10});
  CharacterController* cc = Player({0.5f, kRestY, 0});
  HitRecorder* rec = cc->gameObject()->AddComponent<HitRecorder>();
  rec->SetEnabled(false);  // delivered whether enabled or not
  cc->Move({1, -0.05f, 0});
  EXPECT_THAT(rec->names, ::testing::UnorderedElementsAre("wall", "floor"));
  for (std::size_t i = 0; i < rec->names.size(); ++i) {
    if (rec->names[i] == "wall") {
      EXPECT_GT(-rec->normals[i].x, 0.999f);
    } else {
      EXPECT_GT(rec->normals[i].y, 0.999f);
    }
  }
}

TEST_F(CharacterControllerTest, HitsReachAComponentAddedAfterMovesNobodyHandled) {
  CharacterController* cc = Player({0, kRestY, 0});
  for (int i = 0; i < 3; ++i) cc->Move({0.1f, -0.05f, 0});
  HitRecorder* rec = cc->gameObject()->AddComponent<HitRecorder>();
  cc->Move({0.1f, -0.05f, 0});
  EXPECT_THAT(rec->names, ::testing::ElementsAre("floor"));
}

TEST_F(CharacterControllerTest, PushedFarOutOfABoxItMeetsWhatLiesThereInTheSameMove) {
  CharacterController* cc = Player({0, kRestY, 0});
  Box("block", {0, 1, 0}, {6, 3, 6});            // top at y = 2.5, far above the capsule's middle
  Box("shelf", {0.77f, 3.5f, 0}, {0.5f, 1, 2});  // beside where it comes out, 2 cm off
  cc->Move({0.05f, -0.05f, 0});
  // Out by a millimetre, then blocked by the shelf and down onto the top: both lie beyond what the move first
  // gathered.
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Below));
  EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
  EXPECT_NEAR(Pos(cc).y, 2.5f + 1.0f, 0.002f);
  EXPECT_NEAR(Pos(cc).x, 0.0f, 1e-3f);
}

TEST_F(CharacterControllerTest, PushesOutOfAColliderThatMovedIntoIt) {
  CharacterController* cc = Player({0, kRestY, 0});
  Box("crate", {0.9f, 1, 0}, {1, 1, 1});  // overlaps the capsule by 0.1 m
  cc->Move({0, -0.05f, 0});
  EXPECT_LE(Pos(cc).x, 0.4f - 0.5f + 1e-3f);
}


bool SameBits(const Vector3& a, const Vector3& b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// What a controller came out of a move with.
struct Frame {
  Vector3 position, velocity;
  CollisionFlags flags;
  bool grounded;
};

// Controllers standing still (pressed down each frame), pressing into a wall, a crate and each other, and walking,
// while the world around them changes now and then: what they stand on rises, a collider goes, pairs and layers stop
// colliding and start again, the controller's own settings, layer and place change. Taking a repeated move's outcome
// again must give what working it out anew gives, bit for bit: positions, flags, velocities and the hits reported.
TEST_F(CharacterControllerTest, RepeatedMovesComeOutAsWhenWorkedOutAnew) {
  struct Run {
    std::vector<Frame> frames;
    std::vector<std::string> hitNames;
    std::vector<Vector3> hitNormals;
  };
  auto run = [&](bool reuse) {
    PhysicsWorld::Get().SetRepeatedMovesReused(reuse);
    Step(1.0f / 60.0f);  // the same frame time from the first move on
    std::vector<GameObject*> made;
    auto keep = [&](Component* c) {
      made.push_back(c->gameObject());
      return c;
    };
    BoxCollider* slab = static_cast<BoxCollider*>(keep(Box("slab", {0, -0.45f, 0}, {2, 1, 2})));
    BoxCollider* wall = static_cast<BoxCollider*>(keep(Box("wall", {6, 2, 0}, {1, 4, 10})));
    wall->gameObject()->SetLayer(8);
    BoxCollider* crate = static_cast<BoxCollider*>(keep(Box("crate", {-3, 0.5f, 3}, {1, 1, 1})));
    crate->gameObject()->AddComponent<Rigidbody>();
    GameObject* ball = GameObject::Create("ball");
    made.push_back(ball);
    ball->transform()->SetPosition({3, 0.4f, -3});
    ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
    CharacterController* still = static_cast<CharacterController*>(keep(Player({0, kRestY + 0.05f, 0})));
    CharacterController* presser = static_cast<CharacterController*>(keep(Player({4.5f, kRestY, 0})));
    CharacterController* pusher = static_cast<CharacterController*>(keep(Player({-3, kRestY, 1.5f})));
    CharacterController* walker = static_cast<CharacterController*>(keep(Player({2, kRestY, -3})));
    HitRecorder* rec = still->gameObject()->AddComponent<HitRecorder>();
    HitRecorder* pressed = presser->gameObject()->AddComponent<HitRecorder>();
    CharacterController* all[] = {still, presser, pusher, walker};
    Run out;
    for (int k = 0; k < 240; ++k) {
      switch (k) {
        case 30: slab->transform()->SetPosition({0, -0.43f, 0}); break;
        case 50: still->SetSkinWidth(0.05f); break;
        case 70: Physics::IgnoreCollision(still, slab); break;
        case 75: Physics::IgnoreCollision(still, slab, false); break;
        case 90: Physics::IgnoreLayerCollision(0, 8); break;
        case 100: Physics::IgnoreLayerCollision(0, 8, false); break;
        case 120: presser->transform()->SetPosition({4.5f, kRestY, 0}); break;
        case 140: still->SetStepOffset(0.2f); still->SetSlopeLimit(30.0f); break;
        case 160: still->gameObject()->SetLayer(8); break;
        case 170: Physics::IgnoreLayerCollision(8, 0); break;
        case 180: Physics::IgnoreLayerCollision(8, 0, false); break;
        case 200:
          std::erase(made, wall->gameObject());
          DestroyImmediate(wall->gameObject());
          break;
        case 210: ball->transform()->SetPosition({2, 0.4f, -3}); break;
        default: break;
      }
      still->Move({0, -0.05f, 0});
      presser->Move({0.1f, -0.05f, 0});
      pusher->Move({0, -0.05f, 0.1f});
      walker->Move(k % 40 < 20 ? Vector3(0.05f, -0.05f, 0) : Vector3(0, -0.05f, 0));
      for (CharacterController* cc : all) {
        out.frames.push_back({Pos(cc), cc->velocity(), cc->collisionFlags(), cc->isGrounded()});
      }
      Step(1.0f / 60.0f);
    }
    for (HitRecorder* r : {rec, pressed}) {
      out.hitNames.insert(out.hitNames.end(), r->names.begin(), r->names.end());
      out.hitNormals.insert(out.hitNormals.end(), r->normals.begin(), r->normals.end());
    }
    for (GameObject* go : made) DestroyImmediate(go);
    Physics::IgnoreLayerCollision(0, 8, false);
    return out;
  };
  const Run anew = run(false);
  const Run reused = run(true);
  PhysicsWorld::Get().SetRepeatedMovesReused(true);
  ASSERT_EQ(reused.frames.size(), anew.frames.size());
  int still = 0;
  for (std::size_t i = 0; i < anew.frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(reused.frames[i].position, anew.frames[i].position));
    EXPECT_TRUE(SameBits(reused.frames[i].velocity, anew.frames[i].velocity));
    EXPECT_EQ(reused.frames[i].flags, anew.frames[i].flags);
    EXPECT_EQ(reused.frames[i].grounded, anew.frames[i].grounded);
    if (i >= 4 && SameBits(anew.frames[i].position, anew.frames[i - 4].position)) ++still;
  }
  EXPECT_EQ(reused.hitNames, anew.hitNames);
  ASSERT_EQ(reused.hitNormals.size(), anew.hitNormals.size());
  for (std::size_t i = 0; i < anew.hitNormals.size(); ++i) EXPECT_TRUE(SameBits(reused.hitNormals[i], anew.hitNormals[i]));
  // Most moves repeat the last one from the same place.
  EXPECT_GT(still, 400);
}

// Random changes to the world near controllers that mostly stand still: boxes moved, turned, re-layered, made
// triggers, re-parented under a controller and back, enabled and disabled, made and destroyed, pairs ignored, bodies
// dropped, controllers nudged. A repeated move that knows its candidates unchanged without gathering them must come
// out as one worked out anew, bit for bit, and most moves must take that way.
TEST_F(CharacterControllerTest, RepeatedMovesKnownUnchangedWithoutGatheringMatchWorkingThemOutAnew) {
  struct Run {
    std::vector<Frame> frames;
    std::uint64_t gatherings = 0;
  };
  constexpr int kControllers = 6;
  constexpr int kFrames = 400;
  auto run = [&](bool reuse) {
    PhysicsWorld& world = PhysicsWorld::Get();
    world.SetRepeatedMovesReused(reuse);
    Physics::IgnoreLayerCollision(0, 9);
    Step(1.0f / 60.0f);
    std::mt19937 rng(20261228);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<GameObject*> made;
    std::vector<CharacterController*> ccs;
    std::vector<Ref<BoxCollider>> boxes;
    for (int i = 0; i < kControllers; ++i) {
      CharacterController* cc = Player({static_cast<float>(i % 3) * 9.0f, kRestY, static_cast<float>(i / 3) * 9.0f});
      made.push_back(cc->gameObject());
      ccs.push_back(cc);
    }
    auto near = [&](CharacterController* cc) {
      // Mostly where the capsule is or will be pressed against: what it then meets changes how it moves.
      return Pos(cc) + Vector3(uniform(-0.9f, 0.9f), uniform(-1.3f, 0.3f), uniform(-0.9f, 0.9f));
    };
    // Each box hangs under a pivot of its own at the origin, which moving under a controller and back (keeping its
    // place in the world) leaves the box exactly where it was.
    auto addBox = [&](const Vector3& at) {
      BoxCollider* box = Box("box", at, {uniform(0.2f, 1.0f), uniform(0.2f, 1.0f), uniform(0.2f, 1.0f)});
      GameObject* pivot = GameObject::Create("pivot");
      box->transform()->SetParent(pivot->transform(), true);
      made.push_back(pivot);
      boxes.emplace_back(box);
    };
    for (int i = 0; i < 10; ++i) addBox(near(ccs[pick(ccs.size())]));
    auto liveBox = [&]() -> BoxCollider* {
      for (int tries = 0; tries < 8; ++tries) {
        if (BoxCollider* b = boxes[pick(boxes.size())].get()) return b;
      }
      return nullptr;
    };
    Run out;
    for (int k = 0; k < kFrames; ++k) {
      // About one frame in four changes something.
      const std::size_t op = pick(52);
      CharacterController* cc = ccs[pick(ccs.size())];
      BoxCollider* box = liveBox();
      switch (box ? op : 99) {
        case 0:
        case 13:
        case 14:
        case 15: box->transform()->SetPosition(near(cc)); break;
        case 1: box->transform()->SetPosition(box->transform()->position() + Vector3(0, uniform(-0.05f, 0.05f), 0)); break;
        case 2: box->transform()->SetRotation(Quaternion::Euler(0, uniform(0, 90), 0)); break;
        case 3: box->gameObject()->SetLayer(box->gameObject()->layer() == 0 ? 9 : 0); break;
        case 4: box->SetIsTrigger(!box->isTrigger()); break;
        case 5:
        case 16:
        case 17: {
          Transform* pivot = box->transform()->parent();
          pivot->SetParent(pivot->parent() ? nullptr : cc->transform(), true);
          break;
        }
        case 6: box->SetEnabled(!box->enabled()); break;
        case 7: addBox(near(cc)); break;
        case 8: {
          GameObject* pivot = box->transform()->parent()->gameObject();
          if (pivot->transform()->parent()) break;
          std::erase(made, pivot);
          DestroyImmediate(pivot);
          break;
        }
        case 9: Physics::IgnoreCollision(cc, box, !Physics::GetIgnoreCollision(cc, box)); break;
        case 10: {
          addBox(Pos(cc) + Vector3(uniform(-1, 1), 2.5f, uniform(-1, 1)));
          boxes.back()->gameObject()->AddComponent<Rigidbody>();
          break;
        }
        case 11: cc->transform()->SetPosition(Pos(cc) + Vector3(uniform(-0.3f, 0.3f), 0.02f, uniform(-0.3f, 0.3f))); break;
        case 12: box->SetSize(box->size() * uniform(0.8f, 1.25f)); break;
        default: break;
      }
      for (std::size_t i = 0; i < ccs.size(); ++i) {
        CharacterController* c = ccs[i];
        // Mostly pressed down where it stands; now and then a step.
        const bool walks = (k + static_cast<int>(i) * 7) % 50 < 3;
        c->Move(walks ? Vector3(0.05f, -0.05f, 0.03f) : Vector3(0, -0.05f, 0));
        out.frames.push_back({Pos(c), c->velocity(), c->collisionFlags(), c->isGrounded()});
      }
      Step(1.0f / 60.0f);
    }
    out.gatherings = world.moveGatherings();
    for (auto& b : boxes) {
      if (BoxCollider* box = b.get(); box && box->transform()->parent()->parent()) {
        box->transform()->parent()->SetParent(nullptr, true);
      }
    }
    for (GameObject* go : made) DestroyImmediate(go);
    Physics::IgnoreLayerCollision(0, 9, false);
    return out;
  };
  const std::uint64_t before = PhysicsWorld::Get().moveGatherings();
  const Run anew = run(false);
  const std::uint64_t gathered = PhysicsWorld::Get().moveGatherings() - before;
  // In a world of its own: Bullet's answers for the falling bodies rest on the order its trees and pairs hold.
  RestartApplication();
  Box("floor", {0, -0.5f, 0}, {100, 1, 100});
  const Run reused = run(true);
  PhysicsWorld::Get().SetRepeatedMovesReused(true);
  ASSERT_EQ(reused.frames.size(), anew.frames.size());
  int differ = 0;
  for (std::size_t i = 0; i < anew.frames.size(); ++i) {
    const bool same = SameBits(reused.frames[i].position, anew.frames[i].position) &&
                      SameBits(reused.frames[i].velocity, anew.frames[i].velocity) &&
                      reused.frames[i].flags == anew.frames[i].flags &&
                      reused.frames[i].grounded == anew.frames[i].grounded;
    if (!same && differ++ < 5) ADD_FAILURE() << "move " << i << " (frame " << i / kControllers << ") differs";
  }
  EXPECT_EQ(differ, 0);
  // Worked out anew, every move gathers; reused, most moves know their candidates without gathering.
  const std::uint64_t moves = static_cast<std::uint64_t>(kControllers) * kFrames;
  EXPECT_GE(gathered, moves);
  EXPECT_LT(reused.gatherings, moves / 2);
}

// What a controller stands on comes into its own tree without moving in the world: the repeated move that follows
// must leave it out as a move worked out anew does, and fall.
TEST_F(CharacterControllerTest, ARepeatedMoveLeavesOutWhatJustCameIntoTheControllersTree) {
  auto run = [&](bool reuse) {
    PhysicsWorld::Get().SetRepeatedMovesReused(reuse);
    GameObject* pivot = GameObject::Create("pivot");
    BoxCollider* step = Box("step", {0, 0.25f, 0}, {2, 0.5f, 2});
    step->transform()->SetParent(pivot->transform(), true);
    CharacterController* cc = Player({0, 0.5f + kRestY, 0});
    std::vector<Vector3> out;
    for (int k = 0; k < 12; ++k) {
      if (k == 6) pivot->transform()->SetParent(cc->transform(), true);
      cc->Move({0, -0.05f, 0});
      out.push_back(Pos(cc));
      Step(1.0f / 60.0f);
    }
    DestroyImmediate(cc->gameObject());
    return out;
  };
  const std::vector<Vector3> anew = run(false);
  const std::vector<Vector3> reused = run(true);
  PhysicsWorld::Get().SetRepeatedMovesReused(true);
  ASSERT_EQ(anew.size(), reused.size());
  for (std::size_t i = 0; i < anew.size(); ++i) EXPECT_TRUE(SameBits(anew[i], reused[i])) << i;
  EXPECT_TRUE(SameBits(anew[5], anew[4]));  // standing on the step
  EXPECT_LT(anew[6].y, anew[5].y - 0.04f);  // then falling through it
}

// Controllers walking about (now and then standing, turning, meeting each other) while the world near them changes:
// boxes moved a little or far, turned, resized, re-layered, made triggers, re-parented under a walker and back,
// enabled and disabled, made and destroyed, pairs ignored, bodies dropped, walkers teleported. A move whose candidates
// come from the controller's kept wider gathering must find what gathering them anew finds, in the same order, and
// come out as a move that gathers, bit for bit; many walking moves must take that way.
TEST_F(CharacterControllerTest, WalkingMovesTakingKeptCandidatesMatchGatheringThemAnew) {
  struct Run {
    std::vector<Frame> frames;
    std::uint64_t kept = 0;
    int probes = 0, probesDiffer = 0;
  };
  constexpr int kControllers = 6;
  constexpr int kFrames = 1500;
  auto run = [&](bool keep) {
    PhysicsWorld& world = PhysicsWorld::Get();
    world.SetKeptMoveCandidates(keep);
    Physics::IgnoreLayerCollision(0, 9);
    Step(1.0f / 60.0f);
    std::mt19937 rng(20261229);
    std::mt19937 probeRng(7);  // its own, so that both runs make the same changes
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<GameObject*> made;
    std::vector<CharacterController*> ccs;
    std::vector<Vector3> heading;
    std::vector<Ref<BoxCollider>> boxes;
    for (int i = 0; i < kControllers; ++i) {
      // Neighbours now and then come near each other.
      CharacterController* cc = Player({static_cast<float>(i % 3) * 7.0f, kRestY, static_cast<float>(i / 3) * 7.0f});
      made.push_back(cc->gameObject());
      // Most carry a child (as a character carries its model), so that their own colliders are synced only by the
      // next sync after their moves.
      if (i % 3 != 0) GameObject::Create("model", cc->transform());
      ccs.push_back(cc);
      heading.push_back(Vector3(i % 2 == 0 ? 0.06f : -0.06f, 0, i < 3 ? 0.02f : -0.02f));
    }
    auto near = [&](CharacterController* cc, float spread) {
      return Pos(cc) + Vector3(uniform(-spread, spread), uniform(-1.3f, 0.5f), uniform(-spread, spread));
    };
    auto addBox = [&](const Vector3& at) {
      BoxCollider* box = Box("box", at, {uniform(0.2f, 1.0f), uniform(0.2f, 0.8f), uniform(0.2f, 1.0f)});
      GameObject* pivot = GameObject::Create("pivot");
      box->transform()->SetParent(pivot->transform(), true);
      made.push_back(pivot);
      boxes.emplace_back(box);
    };
    for (int i = 0; i < 14; ++i) addBox(near(ccs[pick(ccs.size())], 2.5f));
    auto liveBox = [&]() -> BoxCollider* {
      for (int tries = 0; tries < 8; ++tries) {
        if (BoxCollider* b = boxes[pick(boxes.size())].get()) return b;
      }
      return nullptr;
    };
    Run out;
    for (int k = 0; k < kFrames; ++k) {
      // About one frame in two changes something, mostly within a couple of metres of a walker.
      const std::size_t op = pick(40);
      // Made between two controllers' moves, mostly near one that has moved and whose own collider waits for the
      // next sync.
      const std::size_t at = pick(ccs.size() + 1);
      CharacterController* cc = ccs[pick(at > 0 ? at : ccs.size())];
      BoxCollider* box = liveBox();
      auto change = [&] {
        switch (box ? op : 99) {
          case 0:
          case 1: box->transform()->SetPosition(near(cc, 2.2f)); break;
          case 2: box->transform()->SetPosition(box->transform()->position() + Vector3(uniform(-0.1f, 0.1f), 0, 0)); break;
          case 3: box->transform()->SetRotation(Quaternion::Euler(0, uniform(0, 90), 0)); break;
          case 4: box->gameObject()->SetLayer(box->gameObject()->layer() == 0 ? 9 : 0); break;
          case 5: box->SetIsTrigger(!box->isTrigger()); break;
          case 6: {
            Transform* pivot = box->transform()->parent();
            pivot->SetParent(pivot->parent() ? nullptr : cc->transform(), true);
            break;
          }
          case 7: box->SetEnabled(!box->enabled()); break;
          case 8: addBox(near(cc, 2.2f)); break;
          case 17: {
            // Destroyed at the end of the frame, read as destroyed at once.
            GameObject* pivot = box->transform()->parent()->gameObject();
            if (pivot->transform()->parent()) break;
            std::erase(made, pivot);
            Destroy(pivot);
            break;
          }
          case 15:
          case 16: {
            // Ahead of a walker, beyond what its move reaches: it walks into it a few moves later.
            const Vector3 w = heading[static_cast<std::size_t>(std::find(ccs.begin(), ccs.end(), cc) - ccs.begin())];
            const Vector3 h = w.sqrMagnitude() > 1e-6f ? w.normalized() : Vector3(1, 0, 0);
            addBox(Pos(cc) + h * uniform(0.9f, 1.6f) + Vector3(0, uniform(-1.0f, -0.6f), 0));
            break;
          }
          case 9: {
            GameObject* pivot = box->transform()->parent()->gameObject();
            if (pivot->transform()->parent()) break;
            std::erase(made, pivot);
            DestroyImmediate(pivot);
            break;
          }
          case 10: Physics::IgnoreCollision(cc, box, !Physics::GetIgnoreCollision(cc, box)); break;
          case 11: {
            addBox(Pos(cc) + Vector3(uniform(-1.5f, 1.5f), 2.5f, uniform(-1.5f, 1.5f)));
            boxes.back()->gameObject()->AddComponent<Rigidbody>();
            break;
          }
          case 12: cc->transform()->SetPosition(Pos(cc) + Vector3(uniform(-0.5f, 0.5f), 0.02f, uniform(-0.5f, 0.5f))); break;
          case 13: box->SetSize(box->size() * uniform(0.8f, 1.25f)); break;
          case 14: heading[pick(heading.size())] = Vector3(uniform(-0.08f, 0.08f), 0, uniform(-0.08f, 0.08f)); break;
          default: break;
        }
      };
      for (std::size_t i = 0; i <= ccs.size(); ++i) {
        if (i == at) change();
        if (i == ccs.size()) break;
        CharacterController* c = ccs[i];
        // Mostly walking; now and then standing, pressed down.
        const bool stands = (k + static_cast<int>(i) * 11) % 60 < 8;
        c->Move(stands ? Vector3(0, -0.05f, 0) : heading[i] + Vector3(0, -0.05f, 0));
        if (!stands && k % 90 == 89) heading[i] = -heading[i];
        out.frames.push_back({Pos(c), c->velocity(), c->collisionFlags(), c->isGrounded()});
      }
      // What each controller's next move would gather, both ways.
      for (CharacterController* c : keep ? ccs : std::vector<CharacterController*>{}) {
        PhysicsWorld::Filter filter;
        filter.hitTriggers = false;
        filter.ignoreTree = c->transform();
        filter.collidingWithLayer = c->gameObject()->layer();
        filter.ignoredWith = c;
        const float reach = std::uniform_real_distribution<float>(0.4f, 0.7f)(probeRng);
        const Bounds region(Pos(c), Vector3(2.0f * (0.5f + reach), 2.0f * (1.5f + reach), 2.0f * (0.5f + reach)));
        std::vector<std::uint64_t> fromKept, anew;
        world.GatherMoveCandidatesFor(*c, region, filter);
        world.MoveCandidatesState(fromKept);
        world.GatherMoveCandidates(region, filter);
        world.MoveCandidatesState(anew);
        ++out.probes;
        if (fromKept != anew && out.probesDiffer++ < 5) ADD_FAILURE() << "candidates differ at frame " << k;
      }
      Step(1.0f / 60.0f);
    }
    out.kept = world.keptMoveGatherings();
    for (auto& b : boxes) {
      if (BoxCollider* bx = b.get(); bx && bx->transform()->parent()->parent()) {
        bx->transform()->parent()->SetParent(nullptr, true);
      }
    }
    for (GameObject* go : made) DestroyImmediate(go);
    Physics::IgnoreLayerCollision(0, 9, false);
    world.SetKeptMoveCandidates(true);
    return out;
  };
  const Run anew = run(false);
  // In a world of its own: Bullet's answers for the falling bodies rest on the order its trees and pairs hold.
  RestartApplication();
  Box("floor", {0, -0.5f, 0}, {100, 1, 100});
  const Run kept = run(true);
  ASSERT_EQ(kept.frames.size(), anew.frames.size());
  int differ = 0;
  for (std::size_t i = 0; i < anew.frames.size(); ++i) {
    const bool same = SameBits(kept.frames[i].position, anew.frames[i].position) &&
                      SameBits(kept.frames[i].velocity, anew.frames[i].velocity) &&
                      kept.frames[i].flags == anew.frames[i].flags && kept.frames[i].grounded == anew.frames[i].grounded;
    if (!same && differ++ < 5) ADD_FAILURE() << "move " << i << " (frame " << i / kControllers << ") differs";
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(kept.probesDiffer, 0);
  EXPECT_GT(kept.probes, 100);
  // Gathering anew, nothing is taken from a kept gathering; kept, many walking moves take their candidates from one.
  EXPECT_EQ(anew.kept, 0u);
  const std::uint64_t moves = static_cast<std::uint64_t>(kControllers) * kFrames;
  EXPECT_GT(kept.kept, moves / 5);
}

// A wall ahead of a walker, within its kept gathering but beyond its move, is taken away just after a move, before
// the walker's own collider is synced: the moves after must pass where it stood, as moves that gather do.
TEST_F(CharacterControllerTest, AColliderGoneJustAfterAMoveIsGoneForTheMovesAfterIt) {
  auto run = [&](bool keep) {
    PhysicsWorld::Get().SetKeptMoveCandidates(keep);
    CharacterController* cc = Player({0, kRestY, 0});
    GameObject::Create("model", cc->transform());  // its own collider waits for the next sync after each move
    BoxCollider* wall = Box("wall", {1.6f, 1.0f, 0}, {0.4f, 2, 2});
    for (int k = 0; k < 4; ++k) Step(1.0f / 60.0f);  // the floor and the wall settle into the broadphase
    std::vector<Vector3> out;
    for (int k = 0; k < 40; ++k) {
      cc->Move({0.06f, -0.05f, 0});
      if (k == 5) wall->SetEnabled(false);
      out.push_back(Pos(cc));
      Step(1.0f / 60.0f);
    }
    EXPECT_GT(out.back().x, 2.0f);  // past where the wall stood
    DestroyImmediate(cc->gameObject());
    DestroyImmediate(wall->gameObject());
    PhysicsWorld::Get().SetKeptMoveCandidates(true);
    return out;
  };
  const std::uint64_t before = PhysicsWorld::Get().keptMoveGatherings();
  const std::vector<Vector3> kept = run(true);
  EXPECT_GT(PhysicsWorld::Get().keptMoveGatherings() - before, 10u);
  const std::vector<Vector3> anew = run(false);
  ASSERT_EQ(kept.size(), anew.size());
  for (std::size_t i = 0; i < anew.size(); ++i) EXPECT_TRUE(SameBits(kept[i], anew[i])) << i;
}

TEST_F(CharacterControllerTest, AMoveThatEndsWhereItStartedLeavesTheTransformUnchanged) {
  CharacterController* cc = Player({0, kRestY, 0});
  GameObject* child = GameObject::Create("weapon", cc->transform());
  child->transform()->SetLocalPosition({0.3f, 0.2f, 0});
  for (int i = 0; i < 3; ++i) cc->Move({0, -0.05f, 0});  // settle on the floor
  const Vector3 rest = Pos(cc);
  const std::uint64_t stamp = cc->transform()->changeStamp();
  const std::uint64_t childStamp = child->transform()->changeStamp();
  cc->Move({0, -0.05f, 0});
  EXPECT_TRUE(SameBits(Pos(cc), rest));
  EXPECT_EQ(cc->transform()->changeStamp(), stamp);
  EXPECT_EQ(child->transform()->changeStamp(), childStamp);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_EQ(cc->velocity(), Vector3::zero());
  // A move that goes somewhere writes the place.
  cc->Move({0.1f, -0.05f, 0});
  EXPECT_NE(cc->transform()->changeStamp(), stamp);
  EXPECT_GT(Pos(cc).x, 0.09f);
  EXPECT_LT((child->transform()->position() - (Pos(cc) + Vector3(0.3f, 0.2f, 0))).magnitude(), 1e-5f);

  // One that carries a rigid body is written as before (the write wakes the body).
  CharacterController* carrier = Player({5, kRestY, 5});
  carrier->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
  for (int i = 0; i < 3; ++i) carrier->Move({0, -0.05f, 0});
  const std::uint64_t carried = carrier->transform()->changeStamp();
  carrier->Move({0, -0.05f, 0});
  EXPECT_NE(carrier->transform()->changeStamp(), carried);
}

}  // namespace
}  // namespace engine
