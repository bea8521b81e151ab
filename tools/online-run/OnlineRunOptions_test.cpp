/*
 * Checks that a command line becomes either filled-in options or a non-empty error text. The tests
 * hand argument lists to ParseOnlineRunOptions as plain strings, so no process is started.
 */
#include "tools/online-run/OnlineRunOptions.h"

#include <gtest/gtest.h>

namespace Zor::Tools {
namespace {

TEST(OnlineRunOptionsTest, DefaultsAndEveryFlag) {
  const OnlineRunOptions none = ParseOnlineRunOptions({});
  EXPECT_EQ(none.clients, 4);
  EXPECT_TRUE(none.fault.empty());
  EXPECT_EQ(none.buildDir, "build");
  EXPECT_TRUE(none.error.empty());
  // Flags come both as two arguments and as one with '=', and both forms must fill the same
  // options.
  const OnlineRunOptions all =
      ParseOnlineRunOptions({"--clients", "3", "--fault=kill-authority", "--build-dir", "b", "--deadline=300",
                             "--run-dir", "r"});
  EXPECT_TRUE(all.error.empty()) << all.error;
  EXPECT_EQ(all.clients, 3);
  EXPECT_EQ(all.fault, "kill-authority");
  EXPECT_EQ(all.buildDir, "b");
  EXPECT_EQ(all.runDir, "r");
  EXPECT_DOUBLE_EQ(all.deadlineSeconds, 300);
  EXPECT_TRUE(ParseOnlineRunOptions({"--help"}).help);
  // With no --deadline, kill-authority gets 660 s; a deadline given outright wins, as the 500 on
  // the next line shows.
  EXPECT_DOUBLE_EQ(ParseOnlineRunOptions({"--fault", "kill-authority"}).deadlineSeconds, 660);
  EXPECT_DOUBLE_EQ(ParseOnlineRunOptions({"--fault", "kill-authority", "--deadline", "500"}).deadlineSeconds, 500);
  EXPECT_EQ(ParseOnlineRunOptions({"--fault", "spoof", "--clients", "1"}).error, "a fault scenario needs at least 2 clients");
  EXPECT_TRUE(ParseOnlineRunOptions({"--fault", "spoof", "--clients", "2"}).error.empty());
}

TEST(OnlineRunOptionsTest, RefusedArguments) {
  // Covers trailing text after a number, a flag without its value, an empty value and a client
  // count too small for its fault.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--clients", "0"}, {"--clients", "33"}, {"--clients", "2x"}, {"--clients"}, {"--fault", "meteor"},
           {"--deadline", "5"}, {"--build-dir="}, {"--shell", "rm"}, {"--clients", "1", "--fault", "kill-client"}}) {
    EXPECT_FALSE(ParseOnlineRunOptions(args).error.empty()) << args.front() << " " << args.back();
  }
}

}  // namespace
}  // namespace Zor::Tools
