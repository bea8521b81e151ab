/*
 * Checks that the answers QamRigDiscovery remembers stay equal to the ones it works out afresh.
 * Three things are compared: the list of candidate roots against a walk over the active scene, the
 * weapon memo against a memo-less search, and the animator memo likewise. Each test changes the
 * hierarchy, names or components, then asks both ways. Scripted cases cover known kinds of change,
 * and seeded random runs cover mixtures of them. The candidate list is expected to catch up when
 * the scene gains an object, not at a rename alone.
 */
#include "presentation/characters/QamRigDiscovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ObjectListing.h"
#include "engine/core/SceneManager.h"
#include "engine/testing/EngineTest.h"
#include "presentation/characters/testing/AnimatorFixture.h"

namespace Zor::BattleRoyale {
namespace {

class QamRigDiscoveryTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::RegisterScene("Lobby", [] {});
    engine::SceneManager::Boot("Match", {}, {});
  }
  /// The names of the listed candidates, in order.
  static std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const engine::Transform* t : QamRigDiscovery::CandidateRoots()) names.push_back(t->gameObject()->name());
    return names;
  }
  /// What one pass over every object of the active scene finds.
  static std::vector<std::string> WholeScan() {
    // The reference answer: it applies the name rule to each object the walk visits and uses
    // nothing remembered. Names are kept in walk order, so comparing with Listed() checks the
    // order as well as the membership.
    std::vector<std::string> names;
    engine::SceneManager::GetActiveScene().ForEachGameObject([&](engine::GameObject* go) {
      if (QamRigDiscovery::IsCandidateName(go->name())) names.push_back(go->name());
    });
    return names;
  }
};

// The cases run in sequence on one scene and build on each other: the first makes the objects that
// later ones rename or destroy, and the second makes the QAM_Character_D that is moved to the
// persistent set. Reordering them would leave null pointers or failed look-ups.
TEST_F(QamRigDiscoveryTest, TheListKeptFromNewObjectsMatchesAWholeScanOnceTheSceneGainsAnObject) {
  auto* first = engine::GameObject::Create("QAM_Character_A");
  auto* holder = engine::GameObject::Create("Holder");
  auto* nested = engine::GameObject::Create("qam_character_nested", holder->transform());
  engine::GameObject* other = nullptr;
  engine::GameObject* late = nullptr;
  // Asking once before the changes fills the list, so the cases below test updates of an existing
  // list and not its first build.
  ASSERT_EQ(Listed(), WholeScan());
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"new candidates and others", [&] {
         other = engine::GameObject::Create("Prop");
         late = engine::GameObject::Create("QAM_Character_B", holder->transform());
         // An inactive candidate, so that the list and the walk have to treat inactive objects
         // alike.
         engine::GameObject::Create("QAM_Character_C")->SetActive(false);
       }},
      {"a clone renamed in its creation frame", [] { engine::GameObject::Create("Clone")->SetName("QAM_Character_D"); }},
      {"an old object renamed into a candidate", [&] { other->SetName("QAM_Character_E"); }},
      {"an old candidate renamed out", [&] { first->SetName("Soldier"); }},
      {"a candidate destroyed", [&] { engine::Destroy(late); }},
      {"a candidate freed", [&] { engine::DestroyImmediate(nested); }},
      {"a candidate moved to the persistent set", [&] {
         // The clone was made without keeping a pointer, so it is looked up by the name the
         // earlier case gave it.
         auto* kept = engine::GameObject::Find("QAM_Character_D");
         engine::DontDestroyOnLoad(kept);
       }},
      {"a candidate re-parented inside the scene", [&] {
         engine::GameObject::Find("QAM_Character_E")->transform()->SetParent(holder->transform());
       }},
      {"a frame", [&] { Step(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    engine::GameObject::Create("Shell");  // the scene gains an object: the list is brought up to date
    EXPECT_EQ(Listed(), WholeScan());
    EXPECT_EQ(Listed(), WholeScan());  // and stays so when asked again
  }
}

TEST_F(QamRigDiscoveryTest, ARenameWaitsForTheNextNewObjectEvenAfterIncrementalScans) {
  auto* prop = engine::GameObject::Create("Prop");
  ASSERT_TRUE(Listed().empty());
  prop->SetName("QAM_Character_Renamed");
  EXPECT_TRUE(Listed().empty());  // as before: a rename alone leaves the list
  // One creation brings in two names: the new object and the one renamed earlier. The renamed one
  // comes first because its object was made first.
  engine::GameObject::Create("QAM_Character_New");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"QAM_Character_Renamed", "QAM_Character_New"}));

  // Another scene: its own objects only, the earlier ones gone.
  engine::SceneManager::LoadScene("Lobby");
  Step();
  engine::GameObject::Create("QAM_Character_Lobby");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"QAM_Character_Lobby"}));
}

// Random version of the comparison above, with a second rule for calls made while the scene has
// gained nothing.
TEST_F(QamRigDiscoveryTest, TheCandidateListMatchesAWholeScanWheneverTheSceneGainedAnObjectUnderRandomChanges) {
  // Whenever the scene gained an object since the last call, the list is what a whole scan finds; otherwise it is
  // the last list less the objects freed since.
  std::mt19937 rng(11);
  std::vector<engine::Ref<engine::GameObject>> objects;
  int made = 0;
  const auto name = [&] {
    // The kinds mix the spellings used for candidates above with plain names and one without
    // underscores; IsCandidateName decides which count. The running number keeps the names
    // distinct.
    static const char* const kinds[] = {"QAM_Character_", "qam_character_x", "Prop_", "Clone_", "QAMCharacter"};
    return std::string(kinds[rng() % 5]) + std::to_string(made++);
  };
  // Null when nothing was made yet or when the drawn object is freed or marked for destruction.
  // Such entries stay in the vector, so null becomes more frequent as the run goes on, and each
  // case has to allow for it.
  const auto pick = [&]() -> engine::GameObject* {
    if (objects.empty()) return nullptr;
    engine::GameObject* go = objects[rng() % objects.size()].get();
    return go && !go->IsDestroyed() ? go : nullptr;
  };
  // Instance ids are compared instead of names, so a wrong object cannot pass because of its name.
  const auto ids = [](const std::vector<engine::Transform*>& list) {
    std::vector<std::int64_t> out;
    for (const engine::Transform* t : list) out.push_back(t->gameObject()->GetInstanceID());
    return out;
  };
  const auto wholeScan = [] {
    std::vector<std::int64_t> out;
    engine::SceneManager::GetActiveScene().ForEachGameObject([&](engine::GameObject* go) {
      if (QamRigDiscovery::IsCandidateName(go->name())) out.push_back(go->GetInstanceID());
    });
    return out;
  };
  // Held as refs, because objects may be freed before the next comparison and raw pointers could
  // not tell. Taking begin and end from separate calls relies on both calls returning the same
  // storage.
  std::vector<engine::Ref<engine::Transform>> last(QamRigDiscovery::CandidateRoots().begin(),
                                                   QamRigDiscovery::CandidateRoots().end());
  // Recorded together with the list: a different value at a later comparison selects the
  // whole-scan rule.
  std::uint64_t listing = engine::ObjectListingVersion();
  int wholeScanChecks = 0;
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    engine::GameObject* go = pick();
    switch (rng() % 12) {
      case 0:
      case 1: {
        // About one creation in three asks for a parent; if the pick comes back null the object
        // becomes a root.
        engine::GameObject* parent = rng() % 3 == 0 ? pick() : nullptr;
        objects.emplace_back(engine::GameObject::Create(name(), parent ? parent->transform() : nullptr));
        break;
      }
      case 2: {  // a clone renamed as it is made
        auto* clone = engine::GameObject::Create(name());
        clone->SetName(name());
        objects.emplace_back(clone);
        break;
      }
      case 3:
      case 4:
        if (go) go->SetName(name());
        break;
      case 5:
        // Restricted to objects without a parent, so whole trees move to the persistent set.
        if (go && !go->transform()->parent()) engine::DontDestroyOnLoad(go);
        break;
      case 6:
        // A target below the moved object is refused, since that would close a cycle in the
        // hierarchy.
        if (engine::GameObject* other = pick(); go && other && !other->transform()->IsChildOf(go->transform()))
          go->transform()->SetParent(other->transform());
        break;
      case 7:
        if (go) go->transform()->SetParent(nullptr);
        break;
      case 8:
        if (go) engine::Destroy(go);
        break;
      case 9:
        if (go && rng() % 3 == 0) engine::DestroyImmediate(go);
        break;
      case 10:
        // Reached in at most one step of 240, so about six times in 1500 steps.
        if (go && rng() % 20 == 0) {
          for (int i = 0; i < 1100; ++i) go->SetName(name());  // more renames than are remembered one by one
        }
        break;
      default:
        Step();
        break;
    }
    // Skipping leaves the recorded list and version untouched, so the next comparison answers for
    // all changes since the last recorded call.
    if (rng() % 3 == 0) continue;  // changes pile up between some calls
    const std::vector<std::int64_t> listed = ids(QamRigDiscovery::CandidateRoots());
    if (engine::ObjectListingVersion() != listing) {
      EXPECT_EQ(listed, wholeScan());
      ++wholeScanChecks;
    } else {
      // Without a new object the list may only shrink: the previous entries whose refs still hold,
      // in the same order. Renames made meanwhile must not show.
      std::vector<std::int64_t> kept;
      for (const auto& ref : last) {
        if (ref) kept.push_back(ref->gameObject()->GetInstanceID());
      }
      EXPECT_EQ(listed, kept);
    }
    listing = engine::ObjectListingVersion();
    last.assign(QamRigDiscovery::CandidateRoots().begin(), QamRigDiscovery::CandidateRoots().end());
  }
  // Guards against an empty success: about 1000 steps reach a comparison, and enough of them must
  // have used the whole-scan rule.
  EXPECT_GT(wholeScanChecks, 300);
}

// One hierarchy is carried through all cases. A single memo serves three different roots, so it
// must notice a change of root as well as changes below it.
TEST_F(QamRigDiscoveryTest, TheRememberedWeaponAnswerFollowsEveryChangeOfTheSubtree) {
  auto* holder = engine::GameObject::Create("Player");
  auto* body = engine::GameObject::Create("QAM_Character_Body", holder->transform());
  auto* hand = engine::GameObject::Create("Hand", body->transform());
  auto* elsewhere = engine::GameObject::Create("Elsewhere");
  engine::GameObject* gun = nullptr;
  QamRigDiscovery::WeaponVisualMemo memo;
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing yet", [] {}},
      {"a weapon created under the hand", [&] { gun = engine::GameObject::Create("Rifle_Model", hand->transform()); }},
      {"the weapon moved out", [&] { gun->transform()->SetParent(elsewhere->transform()); }},
      {"the weapon moved back", [&] { gun->transform()->SetParent(hand->transform()); }},
      {"the weapon renamed", [&] { gun->SetName("Scope"); }},
      {"a prop renamed into a weapon", [&] { hand->SetName("Weapon_Socket"); }},
      {"a prop renamed back", [&] { hand->SetName("Hand"); }},
      {"a weapon destroyed at the frame's end", [&] {
         auto* smg = engine::GameObject::Create("SMG", body->transform());
         // Asked while the weapon exists, so the memo holds a positive answer that the removal has
         // to overturn.
         EXPECT_TRUE(QamRigDiscovery::HasWeaponVisual(holder->transform(), memo));
         engine::Destroy(smg);
         Step();
       }},
      {"a weapon freed at once", [&] {
         auto* rifle = engine::GameObject::Create("rifle", hand->transform());
         EXPECT_TRUE(QamRigDiscovery::HasWeaponVisual(holder->transform(), memo));
         engine::DestroyImmediate(rifle);
       }},
      {"children reordered", [&] {
         // This object stays under the body, so the later move of the body carries it from one
         // holder to the other.
         engine::GameObject::Create("WEAPON", body->transform());
         hand->transform()->SetAsLastSibling();
       }},
      {"the body moved under another holder", [&] { body->transform()->SetParent(elsewhere->transform()); }},
      {"a frame", [&] { Step(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    for (const engine::GameObject* root : {holder, elsewhere, body}) {
      EXPECT_EQ(QamRigDiscovery::HasWeaponVisual(root->transform(), memo),
                QamRigDiscovery::HasWeaponVisual(root->transform()));
    }
    // The loop ended on body; asking for holder again leaves the memo on the root that is asked
    // first after the next change, so that change meets a remembered answer.
    EXPECT_EQ(QamRigDiscovery::HasWeaponVisual(holder->transform(), memo),
              QamRigDiscovery::HasWeaponVisual(holder->transform()));  // and so when asked again
  }
}

TEST_F(QamRigDiscoveryTest, TheRememberedAnimatorAnswerMatchesAFreshLookUpUnderRandomChanges) {
  std::mt19937 rng(5);
  std::vector<engine::GameObject*> nodes;
  for (int i = 0; i < 10; ++i) {
    // Nodes 0 and 5 start as roots; the others hang below a random earlier node, which gives two
    // trees of varying depth.
    engine::Transform* parent = nodes.empty() || i % 5 == 0 ? nullptr : nodes[rng() % nodes.size()]->transform();
    nodes.push_back(engine::GameObject::Create("QAM_Character_" + std::to_string(i), parent));
  }
  // One memo per node, kept for the whole run, so each one lives through changes on its own node
  // and elsewhere in the tree.
  std::vector<QamRigDiscovery::AnimatorMemo> memos(nodes.size());
  std::vector<engine::Ref<engine::GameObject>> handles(nodes.begin(), nodes.end());
  const auto controller = Presentation::Testing::ControllerWith({});
  const auto pick = [&]() -> engine::GameObject* {
    // The entries are raw pointers. Reading one here is valid because the check at the end of each
    // changing step nulls the entries freed during that step.
    engine::GameObject* go = nodes[rng() % nodes.size()];
    return go && !go->IsDestroyed() ? go : nullptr;
  };
  for (int step = 0; step < 500; ++step) {
    SCOPED_TRACE(step);
    engine::GameObject* go = pick();
    if (!go) continue;
    engine::Animator* animator = go->GetComponent<engine::Animator>();
    switch (rng() % 10) {
      case 0:
        animator = go->AddComponent<engine::Animator>().get();
        // Controller and avatar are drawn separately, so about a third of the new animators get
        // both and the rest lack one or both.
        if (animator && rng() % 2) animator->SetRuntimeAnimatorController(controller);
        if (animator && rng() % 3) animator->SetAvatar(engine::Avatar::CreateHumanoid());
        break;
      case 1:
        if (animator) animator->SetEnabled(!animator->enabled());
        break;
      case 2:
        if (animator) animator->SetRuntimeAnimatorController(rng() % 2 ? controller : nullptr);
        break;
      case 3:
        // Deferred removal here and immediate removal in the next case, so the memo is asked both
        // while an animator awaits destruction and after it is gone.
        if (animator) engine::Destroy(animator);
        break;
      case 4:
        if (animator) engine::DestroyImmediate(animator);
        break;
      case 5:
        if (engine::GameObject* other = pick(); other && !other->transform()->IsChildOf(go->transform()))
          go->transform()->SetParent(other->transform());
        break;
      case 6:
        go->transform()->SetParent(nullptr);
        break;
      case 7:
        // Thinned to about one step in 40, so that nodes remain to be tested through the run.
        if (rng() % 4 == 0) engine::Destroy(go);
        break;
      case 8:
        go->transform()->SetAsFirstSibling();
        break;
      default:
        Step();
        break;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const engine::GameObject* node = nodes[i];
      if (!node) continue;
      // The handle is consulted before the node is touched, since the raw pointer may refer to
      // freed memory after a frame.
      if (!handles[i].rawHandle()->object) {  // freed at the end of a frame
        nodes[i] = nullptr;
        continue;
      }  // a node marked for destruction and not freed yet is asked too
      EXPECT_EQ(QamRigDiscovery::HasWorkingAnimator(node->transform(), memos[i]),
                QamRigDiscovery::HasWorkingAnimator(node->transform()))
          << "node " << i;
    }
  }
}

}  // namespace
}  // namespace Zor::BattleRoyale
