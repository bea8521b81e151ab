/*
 * Drives the release guard through loads of a scripted "Match" scene and reads its findings from
 * the captured log. The fixture sets the size of the environment and registers model templates, so
 * a test can make one group of checks fail while another stays quiet. The first two tests pin the
 * checks made once per load and the timing of the participant audit; the others compare logged
 * verdicts with ones expected from the scene's names, switches and parents. The tests of kept
 * verdicts step until the guard's nextAudit moves, so that they read the output of a single audit.
 */
#include "presentation/environment/QamReleaseVisualQualityGuard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/text/Text.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/testing/TemplateTest.h"
#include "engine/testing/LogCapture.h"
#include "match/MatchParticipant.h"

namespace Zor::BattleRoyale {
namespace {

class QamReleaseVisualQualityGuardTest : public Presentation::Testing::TemplateTest {
 protected:
  // The one number drives both geometry checks, as each piece carries a renderer and a box
  // collider: 7 falls short of both, 8 passes both. A negative count leaves the scene without any
  // root, which is a different finding from a root with too few pieces.
  void LoadMatch(int environmentPieces) {
    engine::SceneManager::RegisterScene("Match", [environmentPieces] {
      if (environmentPieces < 0) return;
      engine::GameObject* root = engine::GameObject::Create("QAM_PRODUCTION_ENVIRONMENT");
      for (int i = 0; i < environmentPieces; ++i) {
        engine::GameObject* piece = engine::GameObject::Create("Piece", root->transform());
        engine::RenderPrimitives::AddRenderer(piece, engine::PrimitiveType::Cube);
        piece->AddComponent<engine::BoxCollider>();
      }
    });
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  // Bare objects are enough here: the missing-model checks pass without a mesh or a rig. The
  // required paths come from the guard's own list, so a path added there is registered too, while
  // the six characters are counted by hand and need a change here if their number changes.
  static void RegisterAll() {
    for (std::string_view path : QamReleaseVisualQualityGuard::RequiredProductionAssets) {
      engine::Resources::RegisterTemplate(std::string(path), [] { return engine::GameObject::Create("M"); });
    }
    for (int i = 1; i <= 6; ++i) {
      engine::Resources::RegisterTemplate("Models/QAM/Production/qam_character_0" + std::to_string(i),
                                          [] { return engine::GameObject::Create("C"); });
    }
  }
};

TEST_F(QamReleaseVisualQualityGuardTest, MissingModelsAndThinEnvironmentsAreReportedOncePerLoad) {
  engine::testing::LogCapture log;
  LoadMatch(7);
  // Called after the load, so the guard has to check the scene that already stands and cannot wait
  // for the next load.
  QamReleaseVisualQualityGuard::Bootstrap();
  // Two seconds would let a check that repeats each second log again, so the counts of 1 below
  // show that these fire once.
  RunFor(2.0);
  EXPECT_EQ(log.CountContaining("QAM RELEASE QUALITY FAIL: realistic Production model missing: "), 5);
  EXPECT_EQ(log.CountContaining("QAM RELEASE QUALITY FAIL: realistic Production rigged character missing: "
                                "Models/QAM/Production/qam_character_06"),
            1);
  EXPECT_EQ(log.CountContaining("insufficient render geometry."), 1);
  EXPECT_EQ(log.CountContaining("insufficient collision geometry."), 1);
  LoadMatch(7);  // every load re-arms the one-shot checks
  RunFor(1.0);
  // The log was not cleared in between, so the count adds up: one from the first load, one from
  // the second.
  EXPECT_EQ(log.CountContaining("insufficient render geometry."), 2);

  log.Clear();
  RegisterAll();
  // Registered templates and one more piece than before must silence the whole prefix, which also
  // fixes the limit between 7 and 8 pieces.
  LoadMatch(8);
  RunFor(1.0);
  EXPECT_EQ(log.CountContaining("QAM RELEASE QUALITY FAIL"), 0);
  LoadMatch(-1);
  RunFor(1.0);
  EXPECT_EQ(log.CountContaining("Environment V2 has not initialized yet"), 1);
}

// Checks the start and the rhythm of the audit: silence at 13.5 s, first findings by 14.5 s, a
// second set by 15.5 s. The half-second margins keep the result independent of the exact frame an
// audit falls on.
TEST_F(QamReleaseVisualQualityGuardTest, ParticipantsAreCheckedFromFourteenSecondsAfterTheLoad) {
  RegisterAll();
  LoadMatch(8);
  engine::testing::LogCapture log;
  QamReleaseVisualQualityGuard::Bootstrap();
  // A bot showing a capsule placeholder; a player in a rigged production model.
  engine::GameObject* bot = engine::GameObject::Create("Bot_1");
  bot->AddComponent<MatchParticipant>();
  // This one capsule leads to two separate messages in the same audit: it is a placeholder in
  // view, and nothing under the bot is approved.
  engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Capsule", bot->transform()),
                                        engine::PrimitiveType::Capsule);
  engine::GameObject* player = engine::GameObject::Create("Player");
  player->AddComponent<MatchParticipant>();
  // The player has no renderer at all, so approval has to come from the rig: an object with the
  // approved name and, below it, an armature with a hips bone.
  engine::GameObject* model = engine::GameObject::Create("QAM_PRODUCTION_CHARACTER", player->transform());
  engine::GameObject::Create("Armature", model->transform());
  engine::GameObject::Create("mixamorig:Hips", engine::GameObject::Find("Armature")->transform());
  RunFor(13.5);
  EXPECT_EQ(log.CountContaining("participant '"), 0);
  RunFor(1.0);
  EXPECT_EQ(log.CountContaining("QAM RELEASE QUALITY FAIL: participant 'Bot_1' has no approved QAM character visual."),
            1);
  EXPECT_EQ(log.CountContaining("preview/placeholder visual is visible for participant 'Bot_1'."), 1);
  EXPECT_EQ(log.CountContaining("'Player'"), 0);
  RunFor(1.0);  // once a second
  EXPECT_EQ(log.CountContaining("participant 'Bot_1' has no approved"), 2);
}

// Works out both verdicts with a direct loop over the renderers and compares them with the log of
// the first audit. The verdicts do not exclude each other: a participant with an approved body and
// a visible capsule is approved and flagged at once.
TEST_F(QamReleaseVisualQualityGuardTest, EachParticipantsVerdictFollowsItsShownRendererNamesAsAPlainCheckSays) {
  RegisterAll();
  LoadMatch(8);
  engine::testing::LogCapture log;
  QamReleaseVisualQualityGuard::Bootstrap();
  // A renderer counts as shown when it is enabled and its object is active. Keeping the switches
  // apart lets a case hide it either way.
  struct Shown {
    const char* name;
    bool enabled;
    bool active;
  };
  struct Case {
    const char* root;  // the participant's root, above it
    std::vector<Shown> renderers;
  };
  // Index 3 hides its placeholder through the renderer and index 4 through the object, and neither
  // may be flagged. Index 5 is flagged through its root although its own name is approved; index 6
  // has the same root but shows nothing, so it is not. The long s and the accented letters try
  // names outside ASCII, where engine::ContainsIgnoreCase decides what matches, as the expectation
  // goes through it.
  const std::vector<Case> cases = {
      {"", {{"QAM_PRODUCTION_CHARACTER_Body", true, true}}},
      {"", {{"qam_productioncharacter", true, true}, {"Capsule", true, true}}},
      {"", {{"Body", true, true}, {"PREVIEW_mesh", true, true}}},
      {"", {{"Placeholder", false, true}, {"qam_production_character", true, true}}},
      {"", {{"Capsule", true, false}, {"Mesh", true, true}}},
      {"RiggedPreview_Stage", {{"QAM_ProductionCharacter", true, true}}},
      {"RiggedPreview_Stage", {{"Hidden", false, true}}},
      {"", {{"Cap\u017Fule", true, true}, {"Pr\u00E9view", true, true}}},
      {"", {{"\u00C9cran", true, true}, {"QAM_PRODUCTION_CHARACTER_\u00E9", true, true}, {"Capsule", true, true}}},
      {"", {}},
  };
  const auto contains = [](std::string_view name, std::string_view what) {
    return engine::ContainsIgnoreCase(name, what);
  };
  std::vector<std::pair<bool, bool>> expected;  // approved, placeholder
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    engine::Transform* parent = nullptr;
    if (*c.root) parent = engine::GameObject::Create(c.root)->transform();
    engine::GameObject* participant = engine::GameObject::Create("P" + std::to_string(i), parent);
    participant->AddComponent<MatchParticipant>();
    bool approved = false;
    bool placeholder = false;
    for (const Shown& shown : c.renderers) {
      engine::GameObject* go = engine::GameObject::Create(shown.name, participant->transform());
      auto renderer = engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
      renderer->SetEnabled(shown.enabled);
      go->SetActive(shown.active);
      // Skipping comes before the look at the root, so a preview root flags a participant only
      // when something below it is shown.
      if (!shown.enabled || !shown.active) continue;
      // Ignoring case does not bridge the missing underscore: "qam_productioncharacter" matches
      // the second spelling but not the first, so both are needed.
      approved = approved || contains(shown.name, "QAM_PRODUCTION_CHARACTER") ||
                 contains(shown.name, "QAM_ProductionCharacter");
      placeholder = placeholder || contains(shown.name, "Capsule") || contains(shown.name, "Placeholder") ||
                    contains(shown.name, "Preview") || contains(c.root, "RiggedPreview");
    }
    expected.emplace_back(approved, placeholder);
  }
  RunFor(14.5);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string who = "participant 'P" + std::to_string(i) + "'";
    // Approval shows as silence: 0 lines when approved, 1 when not. The closing quote in the
    // searched text would keep P1 apart from P10 if the table grew.
    EXPECT_EQ(log.CountContaining(who + " has no approved QAM character visual."), expected[i].first ? 0 : 1);
    EXPECT_EQ(log.CountContaining("visible for " + who + "."), expected[i].second ? 1 : 0);
  }
}

}  // namespace
}  // namespace Zor::BattleRoyale

namespace Zor::BattleRoyale {
namespace {

// Moves that switch no renderer still reach the kept verdicts: the stage above a participant going under a preview
// root, and the rig that approves it losing its bones.
TEST_F(QamReleaseVisualQualityGuardTest, KeptVerdictsFollowMovesAboveTheParticipantAndInsideItsRig) {
  RegisterAll();
  LoadMatch(8);
  engine::testing::LogCapture log;
  QamReleaseVisualQualityGuard::Bootstrap();
  engine::GameObject* stage = engine::GameObject::Create("Stage");
  engine::GameObject* p = engine::GameObject::Create("P", stage->transform());
  p->AddComponent<MatchParticipant>();
  // The preview root can only count against P while something is shown, and Body provides that.
  // Its plain name neither approves nor flags P, so approval rests on the rig alone.
  engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Body", p->transform()),
                                        engine::PrimitiveType::Cube);
  engine::GameObject* model = engine::GameObject::Create("QAM_PRODUCTION_CHARACTER", p->transform());
  engine::GameObject* armature = engine::GameObject::Create("Armature", model->transform());
  engine::GameObject::Create("mixamorig:Hips", armature->transform());
  auto* guard = engine::GameObject::Find("QAM_ReleaseVisualQualityGuard")->GetComponent<QamReleaseVisualQualityGuard>();
  // A changed nextAudit is the sign that an audit has run. The limit of 200 steps ends the loop
  // even if no audit comes.
  const auto audit = [&] {
    log.Clear();
    const float due = guard->nextAudit;
    for (int i = 0; i < 200 && guard->nextAudit == due; ++i) Step();
  };
  RunFor(14.5);
  audit();
  EXPECT_EQ(log.CountContaining("participant 'P'"), 0);
  // The change lies above the stage, with P and all below it untouched. It must flag P and leave
  // the approval through the rig standing.
  stage->transform()->SetParent(engine::GameObject::Create("RiggedPreview_Root")->transform());
  audit();
  EXPECT_EQ(log.CountContaining("preview/placeholder visual is visible for participant 'P'."), 1);
  EXPECT_EQ(log.CountContaining("'P' has no approved"), 0);
  // The hips leave together with the armature. The model keeps its approved name, but with no
  // bones and no renderer that name no longer approves P.
  armature->transform()->SetParent(nullptr);
  audit();
  EXPECT_EQ(log.CountContaining("'P' has no approved"), 1);
  // Restoring the rig must bring approval back, so a kept refusal has to give way just as a kept
  // approval does.
  armature->transform()->SetParent(model->transform());
  audit();
  EXPECT_EQ(log.CountContaining("'P' has no approved"), 0);
}

// The audit keeps each participant's verdict while nothing it rests on changed: after random renames, (de)activations,
// renderer switches, new and destroyed renderers, re-parenting (of participants and their stages too) and new bones,
// every audit must log exactly what the plain check of that moment finds.
TEST_F(QamReleaseVisualQualityGuardTest, KeptVerdictsMatchThePlainCheckUnderRandomChanges) {
  RegisterAll();
  LoadMatch(8);
  engine::testing::LogCapture log;
  QamReleaseVisualQualityGuard::Bootstrap();
  // The fixed seed makes a failing round repeatable with the same standard library; another
  // library may map the same numbers to other picks.
  std::mt19937 rng(20261227);
  // Needs n of at least 1: with 0, n - 1 would wrap to the largest size_t. The object list is
  // therefore tested for emptiness before a pick.
  const auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // Mostly plain names, so that a single change often turns a verdict.
  const std::vector<std::string> names = {"Body", "Mesh", "Armature", "Spine", "Hand", "Body", "Mesh", "Spine",
                                          "QAM_PRODUCTION_CHARACTER", "Capsule", "mixamorig:Hips", "Hips",
                                          "Preview_Mesh", "qam_productioncharacter_02", "Placeholder"};
  // Plain pointers hold for the whole test, since participants are not destroyed and are parented
  // to nothing but stages.
  std::vector<engine::GameObject*> participants;
  std::vector<engine::Ref<engine::GameObject>> objects;  // everything below the participants
  // Stages participants may stand on (never destroyed): one named as a preview, one not.
  std::vector<engine::Transform*> stages = {engine::GameObject::Create("RiggedPreview_Stage")->transform(),
                                            engine::GameObject::Create("Stage")->transform()};
  for (int i = 0; i < 6; ++i) {
    engine::Transform* parent = i == 5 ? stages[0] : nullptr;
    engine::GameObject* p = engine::GameObject::Create("P" + std::to_string(i), parent);
    p->AddComponent<MatchParticipant>();
    participants.push_back(p);
    for (int k = 0; k < 3; ++k) {
      engine::GameObject* go = engine::GameObject::Create(names[pick(names.size())], p->transform());
      if (k % 2 == 0) engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
      objects.emplace_back(go);
    }
  }
  const auto live = [&objects]() {
    std::vector<engine::GameObject*> out;
    for (const auto& ref : objects) {
      if (ref && !ref->IsDestroyed()) out.push_back(ref.get());
    }
    return out;
  };
  auto* guard = engine::GameObject::Find("QAM_ReleaseVisualQualityGuard")->GetComponent<QamReleaseVisualQualityGuard>();
  const auto stepThroughAnAudit = [&] {
    const float due = guard->nextAudit;
    for (int i = 0; i < 200 && guard->nextAudit == due; ++i) Step();
  };
  RunFor(14.5);  // past the first audit
  // Starts the rounds right after an audit, and each round ends at one too. The single step after
  // the changes thus stays clear of the next audit.
  stepThroughAnAudit();
  for (int round = 0; round < 800; ++round) {
    SCOPED_TRACE(round);
    // Renaming an object a verdict rests on makes every verdict be worked out anew: half the rounds rename nothing,
    // so that the kept verdicts have to follow the other changes on their own.
    const bool renames = round % 2 == 0;
    const int changes = static_cast<int>(pick(3));  // some rounds change nothing
    for (int c = 0; c < changes; ++c) {
      // Collected again for each change, because an earlier change of the same round may have
      // destroyed an object.
      std::vector<engine::GameObject*> all = live();
      if (all.empty()) break;
      engine::GameObject* go = all[pick(all.size())];
      if (pick(8) == 0) {
        // A participant or its stage moves, or the stage is renamed: the root the placeholder check reads changes.
        engine::GameObject* p = participants[pick(participants.size())];
        engine::Transform* top = p->transform()->root();
        switch (pick(3)) {
          case 0: p->transform()->SetParent(top == p->transform() ? stages[pick(stages.size())] : nullptr); break;
          case 1:
            if (renames && top != p->transform()) top->gameObject()->SetName(pick(2) == 0 ? "RiggedPreview_Stage" : "Stage");
            break;
          default:
            if (top != p->transform()) {
              engine::Transform* other = top == stages[0] ? stages[1] : stages[0];
              // A stage that already has the other one below it cannot become its child, as that
              // would close a loop in the hierarchy.
              top->SetParent(other->root() == top ? nullptr : other);
            }
        }
        continue;
      }
      switch (pick(7)) {
        case 0:
          if (renames) go->SetName(names[pick(names.size())]);
          break;
        case 1: go->SetActive(!go->activeSelf()); break;
        case 2:
          if (auto* r = go->GetComponent<engine::Renderer>()) r->SetEnabled(!r->enabled());
          break;
        case 3:
          if (!go->GetComponent<engine::Renderer>()) engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
          break;
        case 4:
          // An object with a renderer loses just that component and can get a new one later; one
          // without a renderer goes as a whole.
          if (auto* r = go->GetComponent<engine::Renderer>()) engine::Destroy(r);
          else engine::Destroy(go);
          break;
        case 5: go->transform()->SetParent(participants[pick(participants.size())]->transform()); break;
        default: {
          engine::GameObject* child = engine::GameObject::Create(names[pick(names.size())], go->transform());
          if (pick(2) == 0) engine::RenderPrimitives::AddRenderer(child, engine::PrimitiveType::Cube);
          objects.emplace_back(child);
        }
      }
    }
    Step();  // destroyed objects leave the hierarchy; the next audit is most of a second away
    std::vector<QamReleaseVisualQualityGuard::Verdict> expected;
    for (engine::GameObject* p : participants) {
      // Taken after the step and before the audit, with no change in between, so that both judge
      // the same scene.
      expected.push_back(QamReleaseVisualQualityGuard::Judge(*p->GetComponent<MatchParticipant>()));
    }
    log.Clear();
    stepThroughAnAudit();
    for (std::size_t i = 0; i < participants.size(); ++i) {
      SCOPED_TRACE(i);
      const std::string who = "participant 'P" + std::to_string(i) + "'";
      EXPECT_EQ(log.CountContaining(who + " has no approved QAM character visual."), expected[i].approved ? 0 : 1);
      EXPECT_EQ(log.CountContaining("visible for " + who + "."), expected[i].placeholder ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace Zor::BattleRoyale
