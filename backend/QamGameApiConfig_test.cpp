/*
 * Checks where the game API address comes from and which origins are accepted. Settings are
 * changed through PlayerPrefs and the command line, then BaseUrl is asked for the result.
 * LegalRuntimeConfig is checked alongside, because its privacy page must follow the same origin
 * but without the "/api/v1" path.
 */
#include "backend/QamGameApiConfig.h"

#include <gtest/gtest.h>

#include "backend/LegalRuntimeConfig.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/os/Platform.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Backend {
namespace {

class QamGameApiConfigTest : public engine::testing::EngineTest {};

TEST_F(QamGameApiConfigTest, DefaultIsTheLocalDevelopmentServer) {
  EXPECT_EQ(QamGameApiConfig::BaseUrl(), "http://127.0.0.1:8080/api/v1");
  EXPECT_EQ(LegalRuntimeConfig::PrivacyPolicyUrl(), "http://127.0.0.1:8080/privacy/");
}

TEST_F(QamGameApiConfigTest, OriginsNeedHttpsUnlessLoopback) {
  struct Case {
    const char* origin;
    bool accepted;
  };
  const Case cases[] = {
      {"https://api.example.org", true},
      {"https://api.example.org:8443/", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.5.6.7", true},
      {"http://localhost:3000", true},
      {"http://[::1]:8080", true},
      {"HTTP://LOCALHOST", true},
      {"http://api.example.org", false},
      {"http://10.0.0.2:8080", false},
      {"http://127.0.0.1.evil.org", false},
      {"http://localhost.evil.org", false},
      {"ftp://127.0.0.1", false},
      {"127.0.0.1:8080", false},
      {"https://", false},
      {"https://host/path", false},
      {"https://host:99999", false},
      {"https://user@host", false},
      {"http://127.0.0.256", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QamGameApiConfig::IsAcceptableOrigin(c.origin), c.accepted) << c.origin;
  }
}

TEST_F(QamGameApiConfigTest, PreferenceAndFlagSetTheOriginAndTheFlagWins) {
  engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, "https://game.example.org/");
  EXPECT_EQ(QamGameApiConfig::BaseUrl(), "https://game.example.org/api/v1");
  EXPECT_EQ(LegalRuntimeConfig::PrivacyPolicyUrl(), "https://game.example.org/privacy/");
  // The preference from above is still set, so this result shows that the flag is read first.
  engine::Platform::SetCommandLine({"zor", "--qam-api-origin", "http://127.0.0.1:9123"});
  EXPECT_EQ(QamGameApiConfig::BaseUrl(), "http://127.0.0.1:9123/api/v1");
}

TEST_F(QamGameApiConfigTest, RefusedOriginFallsBackToDefaultWithOneError) {
  engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, "http://game.example.org");
  EXPECT_EQ(QamGameApiConfig::BaseUrl(), "http://127.0.0.1:8080/api/v1");
  // The second call is refused for the same text and must add no further error line.
  EXPECT_EQ(QamGameApiConfig::BaseUrl(), "http://127.0.0.1:8080/api/v1");
  EXPECT_EQ(log().CountContaining("QAM API origin refused"), 1);
  EXPECT_TRUE(log().Contains("http://game.example.org", engine::LogType::Error));
}

}  // namespace
}  // namespace Zor::Backend
