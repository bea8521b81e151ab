// The localization passes over a screen of 1,500 text components: 600 translation keys, 300 key-worded value lines
// (statistics, places, invitations, multi-line blocks), 300 Arabic texts and 300 names and numbers, a tenth of them
// on inactive objects. The main pass and the coverage pass run twice a second each; the Arabic shaping runs after
// every frame while Arabic is current, over 300 Arabic texts among 1,200 others.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "localization/ZorArabicTextRuntime.h"
#include "localization/ZorLocalizationCoverageRuntime.h"
#include "localization/ZorLocalizationRuntime.h"

namespace {

using Zor::Localization::ZorArabicTextRuntime;
using Zor::Localization::ZorLanguage;
using Zor::Localization::ZorLocalizationCoverageRuntime;
using Zor::Localization::ZorLocalizationRuntime;

constexpr int kTexts = 1500;

void AddText(const std::string& shown, int index) {
  auto* go = engine::GameObject::Create("Text" + std::to_string(index));
  go->AddComponent<engine::Text>()->SetText(shown);
  if (index % 10 == 9) go->SetActive(false);
}

std::vector<std::string> DynamicLines() {
  return {"ALIVE 12",
          "KILLS 3",
          "RANK POINTS 40",
          "PLACE #7",
          "XP 1200",
          "HP 100",
          "STARTING 8",
          "Sending invite to Kaya...",
          "WebRTC: Connected",
          "MATCH COMPLETE\nALIVE 3\nKILLS 2",
          "PRIMARY: AR-15 Ranger",
          "Invalid voice signaling response: 503"};
}

/// 600 keys, 300 value lines, 300 Arabic texts, 300 names and numbers, interleaved.
void BuildMixedScreen() {
  const auto& rows = ZorLocalizationRuntime::Table().rows();
  const auto dynamic = DynamicLines();
  for (int i = 0; i < kTexts; ++i) {
    const auto row = static_cast<std::size_t>(i * 7) % rows.size();
    switch (i % 5) {
      case 0:
      case 1:
        AddText(rows[row][0], i);
        break;
      case 2:
        AddText(dynamic[static_cast<std::size_t>(i) % dynamic.size()], i);
        break;
      case 3:
        AddText(rows[row][1], i);  // Arabic
        break;
      default:
        AddText(i % 2 ? "Player " + std::to_string(i) : std::to_string(i * 13), i);
    }
  }
}

/// 300 Arabic texts among 1,200 that hold none.
void BuildArabicScreen() {
  const auto& rows = ZorLocalizationRuntime::Table().rows();
  const auto dynamic = DynamicLines();
  for (int i = 0; i < kTexts; ++i) {
    if (i % 5 == 3) {
      AddText(rows[static_cast<std::size_t>(i * 7) % rows.size()][1], i);
    } else {
      AddText(i % 2 ? "Player " + std::to_string(i) : dynamic[static_cast<std::size_t>(i) % dynamic.size()], i);
    }
  }
}

void BM_MainTranslationPass1500Texts(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  ZorLocalizationRuntime::Bootstrap();
  BuildMixedScreen();
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Hindi);
  for (auto _ : state) ZorLocalizationRuntime::RefreshNow();
}

void BM_CoveragePass1500Texts(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildMixedScreen();
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Turkish);
  ZorLocalizationCoverageRuntime::ApplyAll();
  for (auto _ : state) ZorLocalizationCoverageRuntime::ApplyAll();
}

void BM_ArabicApply300Of1500Texts(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildArabicScreen();
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  ZorArabicTextRuntime::Apply();  // the companions exist from the first frame on
  for (auto _ : state) ZorArabicTextRuntime::Apply();
}

BENCHMARK(BM_MainTranslationPass1500Texts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoveragePass1500Texts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicApply300Of1500Texts)->Unit(benchmark::kMicrosecond);

}  // namespace
