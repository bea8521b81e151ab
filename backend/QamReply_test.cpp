/*
 * Checks how SendAsync ends when it is cancelled and when the server refuses, by starting the task
 * on an owner object and stepping frames until it completes. Its exception is kept until Result is
 * called.
 */
#include "backend/QamReply.h"

#include <gtest/gtest.h>

#include "backend/QamGameSession.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

class QamReplySenderTest : public Testing::ScriptedFixture {};

TEST_F(QamReplySenderTest, CancellingTheTokenAbortsTheRequestAndThrowsCancellation) {
  SignIn();
  server->Hang("GET", "/profile");
  auto* owner = engine::GameObject::Create("Owner")->AddComponent<engine::Behaviour>().get();
  auto request = QamGameSession::Get("/profile");
  engine::CancellationTokenSource source;
  auto task = QamReply::SendAsync(*request, source.Token());
  task.Start(owner);
  // Waits for the request to reach the server, so that the cancel hits a transfer under way.
  ASSERT_TRUE(RunUntil([&] { return server->Count("GET", "/profile") == 1; }));
  RunFor(0.2);
  EXPECT_FALSE(task.IsCompleted()) << "waits while the server is silent";
  source.Cancel();
  // The cancel takes effect when the task next polls its token, so frames must run first.
  ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }, 1.0));
  EXPECT_TRUE(request->isDone()) << "aborted";
  EXPECT_THROW(task.Result(), engine::OperationCanceled);
}

TEST_F(QamReplySenderTest, FailedTransferThrowsTheFailureText) {
  SignIn();
  server->Reply("GET", "/profile", 409, R"({"error":"conflict"})");
  auto* owner = engine::GameObject::Create("Owner")->AddComponent<engine::Behaviour>().get();
  auto request = QamGameSession::Get("/profile");
  auto task = QamReply::SendAsync(*request);
  task.Start(owner);
  ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
  try {
    task.Result();
    ADD_FAILURE() << "no exception";
  } catch (const QamRequestError& e) {
    // The 409 body comes back whole, as its 20 characters are below the cap of 200.
    EXPECT_STREQ(e.what(), R"({"error":"conflict"})");
  }
}

}  // namespace
}  // namespace Zor::Backend
