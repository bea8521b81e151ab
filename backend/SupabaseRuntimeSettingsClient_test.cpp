/*
 * Runs GetValue against a scripted server and checks both the reported outcome and the request
 * that was sent. SetUp saves a session so the lookup counts as signed in. The test then clears
 * that session to show that a signed-out call sends nothing.
 */
#include "backend/SupabaseRuntimeSettingsClient.h"

#include <gtest/gtest.h>

#include "backend/SupabaseSession.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;

class HostedSettingsWireTest : public Testing::ScriptedFixture {
 protected:
  std::string Prefix() const override { return ""; }
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Hosted")->AddComponent<SupabaseRuntimeSettingsClient>().get();
    SupabaseSession::Save("acc-3", "ref", "u-3");
  }
  Outcome Get(const std::string& key) {
    return Call(client, [&](QamDone d) { return client->GetValue(key, d); });
  }
  SupabaseRuntimeSettingsClient* client = nullptr;
};

TEST_F(HostedSettingsWireTest, ReplyTable) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string text;
  };
  // The cases pin these rules: the first row wins, a row without "value" succeeds with empty text,
  // an object in place of an array counts as not found, and a failure with an empty body reports
  // the status line.
  const Case cases[] = {
      {200, R"([{"key":"k","value":"wss://relay"},{"key":"k","value":"second"}])", true, "wss://relay"},
      {200, R"([{"key":"k"}])", true, ""},
      {200, "[]", false, "Runtime setting not found: k&x=1"},
      {200, R"({"key":"k","value":"v"})", false, "Runtime setting not found: k&x=1"},
      {404, R"({"code":"not_found"})", false, R"({"code":"not_found"})"},
      {500, "", false, "HTTP/1.1 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server->Reply("GET", "/rest/v1/app_runtime_config", c.status, c.body);
    // Unescaped, the "&" in this key would end the filter and make x=1 a parameter of its own.
    auto outcome = Get("k&x=1");
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
  }
  const auto sent = server->Requests().back();
  EXPECT_EQ(sent.query, "key=eq.k%26x%3D1&select=key,value&limit=1") << "the key cannot add parameters";
  EXPECT_EQ(sent.Header("authorization"), "Bearer acc-3");

  SupabaseSession::Clear();
  const std::size_t before = server->Requests().size();
  EXPECT_EQ(Get("k").text, "Not signed in.");
  EXPECT_EQ(server->Requests().size(), before);
}

}  // namespace
}  // namespace Zor::Backend
