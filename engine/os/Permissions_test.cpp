/*
 * Checks how a configured permission status and the request handler's answer together decide which
 * callback a requester gets, and which status is left afterwards. Request() asks, steps one frame
 * and reports the callback that ran, so a test sets the status and any handler before calling it.
 * Permission state carries over within a test, which the request count at the end of the table
 * test relies on.
 */
#include "engine/os/Permissions.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class PermissionsTest : public engine::testing::EngineTest {
 protected:
  /// Requests the microphone and returns "granted" or "denied" after the next frame.
  std::string Request() {
    std::string outcome = "none";
    // Both callbacks write to the local by reference, so the answer has to arrive during Step(),
    // before this function returns.
    Permissions::RequestUserPermission(Permissions::kMicrophone, {[&](const std::string&) { outcome = "granted"; },
                                                                  [&](const std::string&) { outcome = "denied"; }});
    EXPECT_EQ(outcome, "none");  // answered in the next frame, as after a dialog
    Step();
    return outcome;
  }
};

TEST_F(PermissionsTest, ConfiguredStatusDecidesRequests) {
  struct Case {
    PermissionStatus status;
    PermissionStatus answer;
    const char* outcome;
    PermissionStatus after;
  };
  // In the first two rows the handler's answer contradicts the status, so consulting it by mistake
  // would change the outcome. In the last row an Ask answer reaches the caller as denied but
  // leaves the status at Ask.
  const Case cases[] = {
      {PermissionStatus::Granted, PermissionStatus::Denied, "granted", PermissionStatus::Granted},
      {PermissionStatus::Denied, PermissionStatus::Granted, "denied", PermissionStatus::Denied},
      {PermissionStatus::Ask, PermissionStatus::Granted, "granted", PermissionStatus::Granted},
      {PermissionStatus::Ask, PermissionStatus::Denied, "denied", PermissionStatus::Denied},
      {PermissionStatus::Ask, PermissionStatus::Ask, "denied", PermissionStatus::Ask},
  };
  for (const auto& c : cases) {
    Permissions::SetStatus(Permissions::kMicrophone, c.status);
    int asked = 0;
    Permissions::SetRequestHandler([&](const std::string& p) {
      EXPECT_EQ(p, Permissions::kMicrophone);
      ++asked;
      return c.answer;
    });
    EXPECT_EQ(Request(), c.outcome);
    EXPECT_EQ(asked, c.status == PermissionStatus::Ask ? 1 : 0);
    EXPECT_EQ(Permissions::status(Permissions::kMicrophone), c.after);
    EXPECT_EQ(Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone), c.after == PermissionStatus::Granted);
  }
  // Requests count even when the handler is not consulted: five rows give 5, although it ran for
  // only three of them.
  EXPECT_EQ(Permissions::requestCount(Permissions::kMicrophone), 5);
}

TEST_F(PermissionsTest, UnsetPermissionIsGrantedAndDefaultAnswerGrants) {
  EXPECT_TRUE(Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone));
  Permissions::SetStatus(Permissions::kMicrophone, PermissionStatus::Ask);
  EXPECT_FALSE(Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone));
  // No handler is installed in this test, so the default answer settles the Ask status.
  EXPECT_EQ(Request(), "granted");
  EXPECT_TRUE(Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone));
}

}  // namespace
}  // namespace engine
