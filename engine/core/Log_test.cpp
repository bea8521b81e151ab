#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class LogTest : public testing::EngineTest {};

TEST_F(LogTest, ListenersReceiveKindsAndRunOnTheLoggingThread) {
  std::thread::id seen;
  std::string stack;
  auto id = Log::AddListener([&](std::string_view m, std::string_view st, LogType t) {
    if (m == "from worker" && t == LogType::Warning) seen = std::this_thread::get_id();
    if (t == LogType::Exception) stack = std::string(st);
  });
  std::thread::id worker;
  std::thread th([&] {
    worker = std::this_thread::get_id();
    Log::Warning("from worker");
  });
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
  EXPECT_EQ(log().Count(LogType::Warning), 1);
  EXPECT_EQ(log().Count(LogType::Exception), 1);
}

}  // namespace
}  // namespace engine
