/*
 * Checks environment overrides, argument lookup and the host facts by setting values and reading
 * them back through the public calls. Only a few checks touch the real machine: PATH must be set,
 * and the processor count and memory size must be positive. The data folder is expected to be the
 * one the fixture provides.
 */
#include "engine/os/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/os/Environment.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class PlatformTest : public testing::EngineTest {};

TEST_F(PlatformTest, EnvironmentOverridesAndHidesVariables) {
  EXPECT_TRUE(Environment::Get("PATH").has_value());
  Environment::Hide("PATH");
  EXPECT_FALSE(Environment::Get("PATH").has_value());
  Environment::Override("ZOR_PROBE", "1");
  EXPECT_EQ(Environment::GetOr("ZOR_PROBE", "0"), "1");
  // Clearing undoes hiding as well as overriding, so the real PATH shows again.
  Environment::ClearOverrides();
  EXPECT_TRUE(Environment::Get("PATH").has_value());
  EXPECT_EQ(Environment::GetOr("ZOR_PROBE_UNSET_FOR_SURE", "fallback"), "fallback");
}

TEST_F(PlatformTest, ArgumentsKeepCaseAndValuesReadBothForms) {
  // One value follows its flag as a separate argument and the other is joined by '=', which covers
  // both branches of ArgumentValue().
  Platform::SetCommandLine({"zor", "-skipDrop", "--relay", "ws://x", "--mode=squad"});
  EXPECT_TRUE(Platform::HasArgument("-skipDrop"));
  EXPECT_FALSE(Platform::HasArgument("-skipdrop"));
  EXPECT_EQ(Platform::ArgumentValue("--relay"), "ws://x");
  EXPECT_EQ(Platform::ArgumentValue("--mode"), "squad");
  EXPECT_EQ(Platform::ArgumentValue("--absent"), "");
}

TEST_F(PlatformTest, PlatformIdentityDataFolderAndSystemInfo) {
  EXPECT_EQ(Platform::platform(), RuntimePlatform::LinuxPlayer);
  RuntimePlatform p{};
  ASSERT_TRUE(Platform::ParsePlatform("Android", p));
  Platform::SetPlatform(p);
  EXPECT_TRUE(Platform::isMobilePlatform());
  EXPECT_FALSE(Platform::ParsePlatform("amiga", p));
  EXPECT_EQ(Platform::persistentDataPath(), dataPath());
  EXPECT_TRUE(std::filesystem::is_directory(Platform::persistentDataPath()));
  EXPECT_GE(Platform::systemInfo().processorCount, 1);
  EXPECT_GT(Platform::systemInfo().systemMemorySize, 0);
  Platform::SetSystemLanguage("French");
  EXPECT_EQ(Platform::systemLanguage(), "French");
}

}  // namespace
}  // namespace engine
