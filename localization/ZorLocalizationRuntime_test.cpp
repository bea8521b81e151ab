#include "localization/ZorLocalizationRuntime.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/testing/EngineTest.h"

namespace Zor::Localization {
namespace {

class ZorLocalizationRuntimeTest : public engine::testing::EngineTest {};

TEST_F(ZorLocalizationRuntimeTest, ALanguageChangeIsAnnouncedOnceAndOnlyArabicReadsRightToLeft) {
  EXPECT_EQ(ZorLocalizationRuntime::Current(), ZorLanguage::English);
  EXPECT_EQ(ZorLocalizationRuntime::T("ALIVE"), "ALIVE");
  EXPECT_EQ(ZorLocalizationRuntime::T(""), "");
  std::vector<ZorLanguage> seen;
  ZorLocalizationRuntime::LanguageChanged().Add([&](ZorLanguage l) { seen.push_back(l); });
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  EXPECT_TRUE(ZorLocalizationRuntime::IsRtl());
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);  // no change, no event
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Hindi);
  EXPECT_FALSE(ZorLocalizationRuntime::IsRtl());
  ZorLocalizationRuntime::SetLanguage(static_cast<ZorLanguage>(9));
  EXPECT_EQ(ZorLocalizationRuntime::Current(), ZorLanguage::English);
  EXPECT_EQ(seen, (std::vector<ZorLanguage>{ZorLanguage::Arabic, ZorLanguage::Hindi, ZorLanguage::English}));
}

}  // namespace
}  // namespace Zor::Localization
