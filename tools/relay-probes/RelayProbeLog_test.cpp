/*
 * Feeds short literal logs to the two parsers and checks the parsed fields together with Finished
 * and Passed. No process or file is involved: the paths in the logs are only compared as text.
 * Some logs mix in lines of other owners, including names that begin with the wanted one, and the
 * cases cover runs that pass, fail or are still incomplete.
 */
#include "tools/relay-probes/RelayProbeLog.h"

#include <gtest/gtest.h>

namespace Zor::Tools {
namespace {

// The FAIL line belongs to "stage5-b"; counted for "stage5-a" it would set failLines to 1 and turn
// the pass into a failure.
TEST(RelayProbeLogTest, ReadsAPassingRunOfItsOwnPlayerOnly) {
  const auto outcome = ParseRelayProbeLog(
      "ZOR Match: runtime path ready\n"
      "QAM_STAGE5_HANDLE_SNAPSHOT incoming=stage5-b local=stage5-a\n"
      "QAM_STAGE5_CONNECTED player=stage5-a match=stage5-local-match\n"
      "QAM_STAGE5_REMOTE_OK player=stage5-ab remote_count=9\n"
      "[Error] QAM_STAGE5_TEST_FAIL remote_player_missing player=stage5-b\n"
      "QAM_STAGE5_REMOTE_OK player=stage5-a remote_count=1\n"
      "QAM_STAGE5_SCREENSHOT player=stage5-a path=/tmp/run dir/a.png\n",
      "stage5-a");
  EXPECT_TRUE(outcome.connected);
  EXPECT_EQ(outcome.match, "stage5-local-match");
  EXPECT_EQ(outcome.remoteCount, 1);
  // The folder name holds a space, so a path taken from the split words would stop at "/tmp/run".
  EXPECT_EQ(outcome.screenshot, "/tmp/run dir/a.png");
  EXPECT_EQ(outcome.failLines, 0);
  EXPECT_TRUE(outcome.Finished(true));
  EXPECT_TRUE(outcome.Passed(true));
}

TEST(RelayProbeLogTest, FinishedAndPassedTable) {
  struct Case {
    const char* log;
    bool wantScreenshot;
    bool finished;
    bool passed;
    const char* failure;
  };
  // Each log is read for player "p". The row with two FAIL lines expects the first reason to be
  // kept, and the row with remote_count=0 expects a finished probe that has not passed.
  const Case cases[] = {
      {"", false, false, false, ""},
      {"QAM_STAGE5_CONNECTED player=p match=m\n", false, false, false, ""},
      {"QAM_STAGE5_CONNECTED player=p match=m\nQAM_STAGE5_REMOTE_OK player=p remote_count=2\n", false, true, true, ""},
      // The screenshot line is still to come.
      {"QAM_STAGE5_CONNECTED player=p match=m\nQAM_STAGE5_REMOTE_OK player=p remote_count=2\n", true, false, false,
       ""},
      {"[Error] QAM_STAGE5_TEST_FAIL relay_not_connected player=p\n", false, true, false, "relay_not_connected"},
      {"[Error] QAM_STAGE5_TEST_FAIL local_player_missing player=p\n"
       "[Error] QAM_STAGE5_TEST_FAIL relay_not_connected player=p\n",
       false, true, false, "local_player_missing"},
      // A remote line without its count is not one.
      {"QAM_STAGE5_CONNECTED player=p match=m\nQAM_STAGE5_REMOTE_OK player=p\n", false, false, false, ""},
      {"QAM_STAGE5_CONNECTED player=p match=m\nQAM_STAGE5_REMOTE_OK player=p remote_count=0\n", false, true, false,
       ""},
  };
  for (const Case& c : cases) {
    // Adds the row's log to the message of a failed check, since all rows share the same three
    // expectations.
    SCOPED_TRACE(c.log);
    const auto outcome = ParseRelayProbeLog(c.log, "p");
    EXPECT_EQ(outcome.Finished(c.wantScreenshot), c.finished);
    EXPECT_EQ(outcome.Passed(c.wantScreenshot), c.passed);
    EXPECT_EQ(outcome.failure, c.failure);
  }
}

TEST(RelayProbeLogTest, ReadsTheOnlineProbeOfItsOwnTagUpToItsResultLine) {
  const std::string passing =
      "QAM_STAGE16_PASS connected tag=B room=r-1 relay=wss://127.0.0.1:5/ws\n"
      "QAM_STAGE16_PASS connected tag=BB room=other relay=wss://127.0.0.1:5/ws\n"
      "QAM_STAGE16_PASS remote_player tag=B count=1\n"
      "QAM_STAGE16_SCREENSHOT tag=B path=/tmp/b.png\n";
  auto outcome = ParseOnlineProbeLog(passing, "B");
  EXPECT_TRUE(outcome.connected);
  // The line of tag "BB" comes after that of "B", so accepting it would overwrite the match with
  // "other".
  EXPECT_EQ(outcome.match, "r-1");
  EXPECT_EQ(outcome.remoteCount, 1);
  EXPECT_EQ(outcome.screenshot, "/tmp/b.png");
  EXPECT_FALSE(outcome.Finished(true));  // the result line is still to come
  outcome = ParseOnlineProbeLog(passing + "QAM_STAGE16_RESULT PASS tag=B\n", "B");
  EXPECT_TRUE(outcome.Finished(true));
  EXPECT_TRUE(outcome.Passed(true));
  // No line carries tag "A", so the outcome keeps its default of not connected.
  EXPECT_FALSE(ParseOnlineProbeLog(passing + "QAM_STAGE16_RESULT PASS tag=B\n", "A").connected);

  outcome = ParseOnlineProbeLog("[Error] QAM_STAGE16_FAIL relay_not_connected tag=A\n", "A");
  // One FAIL line finishes the probe even though a screenshot is wanted and neither it nor the
  // result line was logged.
  EXPECT_TRUE(outcome.Finished(true));
  EXPECT_FALSE(outcome.Passed(true));
  EXPECT_EQ(outcome.failure, "relay_not_connected");
}

}  // namespace
}  // namespace Zor::Tools
