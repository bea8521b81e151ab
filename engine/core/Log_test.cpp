/*
 * Checks the logger through its public calls: what listeners receive and on which thread, which
 * numbers the kinds carry, and which kinds the console prints for a given minimum. Listeners and
 * the fixture's log() record are read side by side, so one test can show that a removed listener
 * leaves the record working. The console settings are static, so the last test sets them again
 * before it ends.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class LogTest : public testing::EngineTest {};

TEST_F(LogTest, ListenersReceiveKindsAndRunOnTheLoggingThread) {
  std::thread::id seen;
  std::string stack;
  // The lambda writes to locals by reference, so it is removed before they go out of scope. The
  // stack arrives as a view and is copied to outlast the call.
  auto id = Log::AddListener([&](std::string_view m, std::string_view st, LogType t) {
    if (m == "from worker" && t == LogType::Warning) seen = std::this_thread::get_id();
    if (t == LogType::Exception) stack = std::string(st);
  });
  std::thread::id worker;
  std::thread th([&] {
    worker = std::this_thread::get_id();
    Log::Warning("from worker");
  });
  // Joining first makes the worker's writes to seen and worker visible here.
  th.join();
  EXPECT_EQ(seen, worker);
  try {
    throw std::runtime_error("bad");
  } catch (...) {
    Log::CurrentException("Thing.Update");
  }
  EXPECT_EQ(stack, "at Thing.Update");
  Log::RemoveListener(id);
  Log::Error("after removal");
  EXPECT_TRUE(log().Contains("after removal", LogType::Error));
  // One warning came from the worker and one exception from the catch block; the later error
  // counts towards neither.
  EXPECT_EQ(log().Count(LogType::Warning), 1);
  EXPECT_EQ(log().Count(LogType::Exception), 1);
}

TEST_F(LogTest, KindsCarryThePlatformsNumbers) {
  const std::pair<LogType, int> kinds[] = {
      {LogType::Error, 0}, {LogType::Assert, 1}, {LogType::Warning, 2}, {LogType::Log, 3}, {LogType::Exception, 4}};
  for (auto [type, number] : kinds) {
    SCOPED_TRACE(std::string(Log::TypeName(type)));
    EXPECT_EQ(static_cast<int>(type), number);
  }
}

TEST_F(LogTest, ConsoleMinimumFiltersBySeverityNotByNumber) {
  struct Case {
    LogType minimum;
    std::vector<LogType> shown;
  };
  const std::vector<LogType> all{LogType::Log, LogType::Warning, LogType::Error, LogType::Assert, LogType::Exception};
  // Log has number 3 but ranks lowest: a minimum of Warning (2) hides Log (3) and still shows
  // Error (0). A minimum of Exception lets Error and Assert through too.
  const Case cases[] = {
      {LogType::Log, all},
      {LogType::Warning, {LogType::Warning, LogType::Error, LogType::Assert, LogType::Exception}},
      {LogType::Error, {LogType::Error, LogType::Assert, LogType::Exception}},
      {LogType::Exception, {LogType::Error, LogType::Assert, LogType::Exception}},
  };
  Log::SetConsoleEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Log::TypeName(c.minimum)));
    Log::SetConsoleMinimum(c.minimum);
    for (LogType type : all) {
      ::testing::internal::CaptureStderr();
      Log::Write(type, "console probe");
      const bool printed = ::testing::internal::GetCapturedStderr().find("console probe") != std::string::npos;
      const bool expected = std::find(c.shown.begin(), c.shown.end(), type) != c.shown.end();
      EXPECT_EQ(printed, expected) << Log::TypeName(type);
    }
  }
  Log::SetConsoleMinimum(LogType::Log);
  Log::SetConsoleEnabled(false);
}

}  // namespace
}  // namespace engine
