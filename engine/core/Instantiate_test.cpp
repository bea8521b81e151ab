/*
 * Checks both template routes, the cloning of live objects and the running of registered builders,
 * and then how assets are shared and loaded by path. The small components declared first each
 * stand for one case: declared and undeclared fields, no field table, an empty table, an asset
 * made in Awake, and references nested in records. Tests set values on an original, instantiate it
 * and compare the two trees, using g_awakes to see whether and how often Awake ran.
 */
#include "engine/core/Instantiate.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Counts Awake calls over all Crate instances, so a test can tell that nobody woke, which the
// per-object awoke flag cannot show alone. SetUp resets it because it outlives each test.
int g_awakes = 0;

class Crate : public Behaviour {
  ZOR_COMPONENT(Crate)
 public:
  int contents = 0;
  Ref<Transform> lid;        // inside the copied tree: remapped
  Ref<GameObject> external;  // outside: kept
  int runtimeOnly = 0;       // not declared: not copied
  bool awoke = false;
  ZOR_FIELDS(contents, lid, external)
  void Awake() override {
    awoke = true;
    ++g_awakes;
  }
};

// Has no ZOR_FIELDS line, which is what makes CloneTree log an error and leave the component out.
class NoTable : public Behaviour {
  ZOR_COMPONENT(NoTable)
};

class Mesh : public Asset {
 public:
  int triangles = 12;
};

// Owns its asset through a shared_ptr, so the mesh can outlive the component if somebody else
// holds it too.
class Maker : public Behaviour {
  ZOR_COMPONENT(Maker)
 public:
  std::shared_ptr<Mesh> made;
  void Awake() override { made = std::make_shared<Mesh>(); }
};

// Records held by a component: their references are remapped like the component's own.
struct Hinge {
  std::string label;
  Ref<Transform> pin;
  std::vector<Ref<Transform>> spares;
  ZOR_RECORD(label, pin, spares)
};

// Covers both shapes a record can take in a field table: a vector of records and a single one.
class Door : public Behaviour {
  ZOR_COMPONENT(Door)
 public:
  std::vector<Hinge> hinges;
  Hinge main;
  ZOR_FIELDS(hinges, main)
};

class InstantiateTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_awakes = 0;
  }
};

TEST_F(InstantiateTest, CloneCopiesDeclaredFieldsAndRemapsReferencesIntoTheCopy) {
  auto* world = GameObject::Create("world");
  auto* box = GameObject::Create("box");
  auto* lid = GameObject::Create("lid", box->transform());
  box->SetLayer(7);
  box->SetTag("Loot");
  box->transform()->SetPosition(Vector3(1, 2, 3));
  auto crate = box->AddComponent<Crate>();
  crate->contents = 42;
  crate->lid = lid->transform();
  crate->external = world;
  // Set to a non-default value so that the copy's 0 can only come from the member initialiser and
  // not from the original.
  crate->runtimeOnly = 9;

  GameObject* copy = Instantiate(box);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "box(Clone)");
  EXPECT_EQ(copy->layer(), 7);
  EXPECT_EQ(copy->tag(), "Loot");
  EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
  auto* cc = copy->GetComponent<Crate>();
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->contents, 42);
  EXPECT_EQ(cc->runtimeOnly, 0);
  ASSERT_NE(cc->lid.get(), nullptr);
  EXPECT_NE(cc->lid.get(), lid->transform());
  // Comparing with the child found under the copy proves the remap went to the right object; being
  // different from the original lid would not be enough.
  EXPECT_EQ(cc->lid.get(), copy->transform()->Find("lid"));
  EXPECT_EQ(cc->external.get(), world);
  EXPECT_TRUE(cc->awoke);
}

TEST_F(InstantiateTest, ReferencesInsideRecordFieldsAreRemappedToo) {
  auto* outside = GameObject::Create("outside");
  auto* door = GameObject::Create("door");
  auto* top = GameObject::Create("top", door->transform());
  auto* bottom = GameObject::Create("bottom", door->transform());
  auto d = door->AddComponent<Door>();
  // The first record mixes a reference inside the door's tree with one outside it in the same
  // vector, so remapping has to be decided per element. The second record has an empty pin, which
  // must stay empty.
  d->hinges = {{"upper", top->transform(), {bottom->transform(), outside->transform()}}, {"loose", {}, {}}};
  d->main = {"main", bottom->transform(), {}};

  GameObject* copy = Instantiate(door);
  auto* c = copy->GetComponent<Door>();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->hinges.size(), 2u);
  EXPECT_EQ(c->hinges[0].label, "upper");
  EXPECT_EQ(c->hinges[0].pin.get(), copy->transform()->Find("top"));
  ASSERT_EQ(c->hinges[0].spares.size(), 2u);
  EXPECT_EQ(c->hinges[0].spares[0].get(), copy->transform()->Find("bottom"));
  EXPECT_EQ(c->hinges[0].spares[1].get(), outside->transform()) << "outside the copy: kept";
  EXPECT_FALSE(c->hinges[1].pin);
  EXPECT_EQ(c->main.pin.get(), copy->transform()->Find("bottom"));
  EXPECT_EQ(d->hinges[0].pin.get(), top->transform()) << "the original is untouched";
}

TEST_F(InstantiateTest, ComponentWithoutFieldTableIsAnError) {
  auto* go = GameObject::Create("x");
  go->AddComponent<NoTable>();
  GameObject* copy = Instantiate(go);
  ASSERT_NE(copy, nullptr);
  // The clone as a whole still succeeds: only the component is dropped, and the error goes to the
  // log instead of making Instantiate return null.
  EXPECT_EQ(copy->GetComponent<NoTable>(), nullptr);
  EXPECT_TRUE(log().Contains("no field table", LogType::Error));
}

TEST_F(InstantiateTest, InactiveTemplateIsClonedAndOnlyTheActivatedCopyRuns) {
  // The airdrop pattern: an inactive template object with a component, cloned, the clone activated.
  auto* templ = GameObject::Create("drop");
  templ->SetActive(false);
  auto original = templ->AddComponent<Crate>();
  original->contents = 3;
  GameObject* copy = Instantiate(templ, Vector3(0, 100, 0), Quaternion::identity());
  // The copy takes activeSelf from the template, so it is inactive as well and its Awake has not
  // run when Instantiate returns.
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(g_awakes, 0);
  copy->SetActive(true);
  EXPECT_EQ(g_awakes, 1);
  EXPECT_TRUE(copy->GetComponent<Crate>()->awoke);
  EXPECT_EQ(copy->GetComponent<Crate>()->contents, 3);
  // Runs a frame after the activation to show that the template itself stays asleep: g_awakes went
  // from 0 to 1 for the copy alone.
  Step();
  EXPECT_FALSE(original->awoke);
  EXPECT_EQ(copy->transform()->position(), Vector3(0, 100, 0));
}

TEST_F(InstantiateTest, ResourceTemplateBuildsAWholeTreeBeforeAwakeAndAbsentPathsAreNull) {
  Resources::RegisterTemplate("Tests/Crate", [] {
    auto* root = GameObject::Create("Crate");
    auto c = root->AddComponent<Crate>();
    auto* lid = GameObject::Create("lid", root->transform());
    // The builder wires its references directly, since a resource template goes through no
    // CloneMap.
    c->lid = lid->transform();
    return root;
  });
  auto templ = Resources::LoadTemplate("Tests/Crate");
  ASSERT_TRUE(templ.valid());
  auto* parent = GameObject::Create("parent");
  GameObject* made = Instantiate(templ, Vector3(5, 0, 0), Quaternion::identity(), parent->transform());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "Crate(Clone)");
  EXPECT_EQ(made->transform()->parent(), parent->transform());
  EXPECT_EQ(made->transform()->position(), Vector3(5, 0, 0));
  // One Crate was built, so one Awake is expected: the builder makes a new tree on each call and
  // there is no sleeping original beside it.
  EXPECT_EQ(g_awakes, 1);
  EXPECT_FALSE(Resources::LoadTemplate("Tests/Missing").valid());
  EXPECT_EQ(Resources::Load<Asset>("Tests/Missing"), nullptr);
  // Takes the path out of the registry again, so the registration does not stay behind after the
  // test.
  Resources::Unregister("Tests/Crate");
}

TEST_F(InstantiateTest, SharedAssetOutlivesTheObjectThatMadeIt) {
  auto maker = GameObject::Create("maker")->AddComponent<Maker>();
  std::shared_ptr<Mesh> held = maker->made;
  // Watches the mesh without owning it; held is the owner that must keep it alive once the maker
  // is gone.
  Ref<Mesh> weak(held.get());
  Destroy(maker->gameObject());
  // Lets the queued destruction of the maker run, after which only the strong reference taken
  // above is relied on.
  Step();
  EXPECT_TRUE(weak.valid());
  EXPECT_EQ(held->triangles, 12);
  // Destroying the asset marks it for weak holders; the strong holder keeps the memory.
  Destroy(held.get());
  EXPECT_FALSE(weak.valid());
  EXPECT_EQ(held->triangles, 12);
  // Gives up the test's strong reference. The weak one must go on reading as invalid and not reach
  // into released memory.
  held.reset();
  EXPECT_FALSE(weak.valid());
}

TEST_F(InstantiateTest, DataAssetsLoadByPathAsSharedRecords) {
  Resources::RegisterAsset("Tests/Mesh", [] { return std::make_shared<Mesh>(); });
  auto a = Resources::Load<Mesh>("Tests/Mesh");
  auto b = Resources::Load<Mesh>("Tests/Mesh");
  ASSERT_NE(a, nullptr);
  // Compares pointers: the second load returns the same instance, although the registered function
  // would make a new mesh on each call.
  EXPECT_EQ(a, b);
  // Asking for a type the asset does not have gives null, even though the path is registered.
  EXPECT_EQ(Resources::Load<TextAsset>("Tests/Mesh"), nullptr);
  EXPECT_EQ(Resources::LoadAll<Mesh>("Tests").size(), 1u);
  Resources::Unregister("Tests/Mesh");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// An empty ZOR_FIELDS still counts as a field table, unlike leaving the line out as NoTable does.
class EmptyTable : public Behaviour {
  ZOR_COMPONENT(EmptyTable)
 public:
  ZOR_FIELDS()
};

class EmptyTableTest : public testing::EngineTest {};

TEST_F(EmptyTableTest, AnEmptyFieldTableStillClones) {
  auto* go = GameObject::Create("x");
  go->AddComponent<EmptyTable>()->SetEnabled(false);
  GameObject* copy = Instantiate(go);
  ASSERT_NE(copy->GetComponent<EmptyTable>(), nullptr);
  // The enabled flag is carried over without being a declared field. CloneTree does not set it
  // itself, so it must come through the component calls it and Build make.
  EXPECT_FALSE(copy->GetComponent<EmptyTable>()->enabled());
}

}  // namespace
}  // namespace engine
