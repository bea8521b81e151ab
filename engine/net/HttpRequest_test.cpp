/*
 * Exercises HTTP requests end to end against a server on the loopback address, with frames stepped
 * by the test. The fixture offers one route that echoes what it received and one that never
 * replies, which keeps a request open until it times out, is aborted or is released. Most tests
 * poll an HttpRequest until it is done; the last one awaits SendAsync from a component's routine.
 * Several tests also check that the service's active count and the main thread's external work
 * counter return to zero, so that an ended request leaves nothing behind.
 */
#include "engine/net/HttpRequest.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/net/HttpService.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LoopbackHttpServer.h"
#include "engine/testing/TestCertificates.h"

namespace engine {
namespace {

using engine::testing::HttpServerRequest;
using engine::testing::HttpServerResponse;
using engine::testing::LoopbackHttpServer;

class HttpRequestTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The echo route answers 201, so a test that sees this code knows the reply came from this
    // handler and not from some default.
    server_.Route("*", "/echo", [](const HttpServerRequest& r) {
      HttpServerResponse out;
      out.status = 201;
      out.headers = {{"X-Method", r.method}, {"X-Seen-Header", r.Header("X-Test")}};
      out.body = r.method + ":" + r.body;
      return out;
    });
    server_.Route("GET", "/silent", [](const HttpServerRequest&) {
      HttpServerResponse out;
      out.noReply = true;
      return out;
    });
  }

  /// Sends and runs frames until the request is done.
  const HttpResponse& SendAndWait(HttpRequest& request) {
    // The returned reference points into the request's shared state, so the request must outlive
    // every use of the response.
    request.Send();
    EXPECT_TRUE(RunUntil([&] { return request.isDone(); })) << request.options().url;
    return request.response();
  }

  LoopbackHttpServer server_;
};

TEST_F(HttpRequestTest, MethodsHeadersAndBodiesReachTheServer) {
  struct Case {
    const char* method;
    std::string body;
  };
  // DELETE appears with and without a body. The echo joins method and body with a colon, so the
  // POST case comes back as POST:{"a":1} and the GET case as GET: with nothing after it.
  const Case cases[] = {
      {"GET", ""}, {"POST", "{\"a\":1}"}, {"PATCH", "patch-body"}, {"DELETE", "{\"id\":7}"}, {"DELETE", ""}};
  for (const auto& c : cases) {
    HttpRequest request(c.method, server_.baseUrl() + "/echo?x=1");
    request.SetRequestHeader("X-Test", "value 1");
    if (!c.body.empty()) request.SetBody(c.body, "application/json");
    const HttpResponse& r = SendAndWait(request);
    EXPECT_EQ(r.result, HttpResult::Success) << c.method;
    EXPECT_EQ(r.responseCode, 201);
    EXPECT_FALSE(r.error.has_value());
    EXPECT_EQ(r.body, std::string(c.method) + ":" + c.body);
    // The server sent this header as X-Method; asking for it in lower case checks that the lookup
    // ignores case.
    EXPECT_EQ(r.GetHeader("x-method"), c.method);
    EXPECT_EQ(r.GetHeader("X-Seen-Header"), "value 1");
    const HttpServerRequest seen = server_.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.path, "/echo");
    EXPECT_EQ(seen.query, "x=1");
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(seen.Header("Content-Type"), c.body.empty() ? "" : "application/json") << c.method;
    // With an Expect: 100-continue header the client could hold back the body until the server
    // sends an interim reply.
    EXPECT_FALSE(seen.HasHeader("Expect"));
  }
}

TEST_F(HttpRequestTest, TimeoutFiresOnTheRealTimeClockWhenTheServerNeverAnswers) {
  HttpRequest request("GET", server_.baseUrl() + "/silent");
  request.SetTimeout(10.0);
  const double sent = Time::realtimeSinceStartup();
  request.Send();
  // Waiting until the server has seen the request makes sure that the time-out hits a missing
  // answer and not a slow connection.
  ASSERT_TRUE(RunUntil([&] { return server_.requestCount() == 1; }));
  const float dt = 0.05f;
  // The limit of 11 seconds ends the loop if the time-out never fires. Inside it the clock must
  // still be below 10, because the step that reaches 10 seconds has to complete the request.
  while (!request.isDone() && Time::realtimeSinceStartup() < sent + 11.0) {
    EXPECT_LT(Time::realtimeSinceStartup(), sent + 10.0);
    Step(dt);
  }
  ASSERT_TRUE(request.isDone());
  const double firedAt = Time::realtimeSinceStartup();
  EXPECT_GE(firedAt, sent + 10.0);
  // Completion may come at most one step late: with steps of 0.05 the upper bound is 10.05 seconds
  // after sending, and 1e-9 absorbs rounding.
  EXPECT_LT(firedAt, sent + 10.0 + dt + 1e-9);
  EXPECT_EQ(request.response().result, HttpResult::TimedOut);
  EXPECT_EQ(request.response().error, "Request timeout");
  EXPECT_EQ(MainThread::ExternalWork(), 0);
}

TEST_F(HttpRequestTest, AbortEndsAtOnceAndReleasingARequestAbortsIt) {
  HttpRequest request("GET", server_.baseUrl() + "/silent");
  request.Send();
  ASSERT_TRUE(RunUntil([&] { return server_.requestCount() == 1; }));
  request.Abort();
  // No frame runs between Abort and this check, so the completion callback must have run inside
  // the call.
  EXPECT_TRUE(request.isDone());
  EXPECT_EQ(request.response().result, HttpResult::Aborted);
  EXPECT_EQ(request.response().error, "Request aborted");
  request.Abort();  // no effect once done

  {
    // Leaving the scope runs the destructor, which has to take the active count from 1 to 0
    // without a frame in between.
    HttpRequest released("GET", server_.baseUrl() + "/silent");
    released.Send();
    EXPECT_EQ(HttpService::Current().activeCount(), 1);
  }
  EXPECT_EQ(HttpService::Current().activeCount(), 0);
  EXPECT_EQ(MainThread::ExternalWork(), 0);
  RunFor(0.5);  // a late worker completion of the released request is ignored
  EXPECT_EQ(log().Count(LogType::Exception), 0) << log().Dump();
}

TEST_F(HttpRequestTest, RedirectIsNotFollowed) {
  server_.Route("GET", "/old", [](const HttpServerRequest&) {
    HttpServerResponse out;
    out.status = 302;
    out.headers = {{"Location", "/echo"}};
    return out;
  });
  HttpRequest request("GET", server_.baseUrl() + "/old");
  const HttpResponse& r = SendAndWait(request);
  // A 302 counts as a success and is handed to the caller with its Location header. The request
  // count of 1 shows that no second request went to /echo.
  EXPECT_EQ(r.result, HttpResult::Success);
  EXPECT_EQ(r.responseCode, 302);
  EXPECT_EQ(r.GetHeader("Location"), "/echo");
  EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(HttpRequestTest, ProtocolErrorAndConnectionRefusedAreClassifiedApart) {
  HttpRequest missing("GET", server_.baseUrl() + "/nowhere");
  const HttpResponse& notFound = SendAndWait(missing);
  // An error status still carries the server's code and body, whereas a failed connection further
  // down has code 0 because no reply exists.
  EXPECT_EQ(notFound.result, HttpResult::ProtocolError);
  EXPECT_EQ(notFound.responseCode, 404);
  EXPECT_EQ(notFound.error, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(notFound.body, "not found");

  std::string closedUrl;
  {
    // The server lives only in this scope, so the URL taken from it points to a port where nothing
    // listens once the scope ends.
    LoopbackHttpServer gone;
    closedUrl = gone.baseUrl() + "/echo";
  }
  HttpRequest refused("GET", closedUrl);
  const HttpResponse& r = SendAndWait(refused);
  EXPECT_EQ(r.result, HttpResult::ConnectionError);
  EXPECT_EQ(r.responseCode, 0);
  ASSERT_TRUE(r.error.has_value());
  // Leaving out the first letter lets the search match both "Connect" and "connect".
  EXPECT_NE(r.error->find("onnect"), std::string::npos) << *r.error;

  // An unsupported scheme must also end through the normal completion path, as a connection error,
  // so waiting code needs no separate case for it.
  HttpRequest bad("GET", "ftp://127.0.0.1/x");
  EXPECT_EQ(SendAndWait(bad).result, HttpResult::ConnectionError);
}

TEST_F(HttpRequestTest, TlsNeedsTheTrustedTestCa) {
  engine::testing::TestCertificates certs;
  LoopbackHttpServer tlsServer({&certs});
  tlsServer.Route("GET", "/secure", [](const HttpServerRequest&) {
    HttpServerResponse out;
    out.body = "secret-free";
    return out;
  });

  // This request has to come before SetCaFile, or the server's certificate would be accepted. The
  // count of 0 below shows that the handshake failed before any HTTP request was sent.
  HttpRequest untrusted("GET", tlsServer.baseUrl() + "/secure");
  const HttpResponse& failed = SendAndWait(untrusted);
  EXPECT_EQ(failed.result, HttpResult::ConnectionError);
  ASSERT_TRUE(failed.error.has_value());
  EXPECT_NE(failed.error->find("certificate"), std::string::npos) << *failed.error;
  EXPECT_EQ(tlsServer.requestCount(), 0u);

  TrustStore::SetCaFile(certs.caFile());
  HttpRequest trusted("GET", tlsServer.baseUrl() + "/secure");
  const HttpResponse& ok = SendAndWait(trusted);
  EXPECT_EQ(ok.result, HttpResult::Success) << ok.error.value_or("");
  EXPECT_EQ(ok.body, "secret-free");
}

TEST_F(HttpRequestTest, LogLineNamesMethodHostPathAndCodeButNoSecrets) {
  // The word "secret" is placed in the query, a header and the body, so a single count over the
  // log covers all three. The expected line also shows the host without its port and the path
  // without its query.
  HttpRequest request("POST", server_.baseUrl() + "/echo?apikey=query-secret");
  request.SetRequestHeader("Authorization", "Bearer header-secret");
  request.SetBody(R"({"password":"body-secret"})", "application/json");
  SendAndWait(request);
  EXPECT_TRUE(log().Contains("HTTP POST 127.0.0.1/echo -> 201 success in ")) << log().Dump();
  EXPECT_EQ(log().CountContaining("secret"), 0) << log().Dump();
}

// A component whose routine awaits the task form.
class Fetcher : public Behaviour {
  ZOR_COMPONENT(Fetcher)
 public:
  std::string url;
  CancellationTokenSource cancel;
  std::optional<HttpResponse> response;
  bool canceled = false;
  bool resumedOnMain = false;
  int resumedFrame = -1;
  // Both outcomes reach the last line, which sets resumedFrame. It starts at -1, so a value of 0
  // or more tells the test that the routine has finished.
  Routine Fetch() {
    HttpRequestOptions options;
    options.url = url;
    try {
      response = co_await HttpRequest::SendAsync(options, cancel.Token());
    } catch (const OperationCanceled&) {
      canceled = true;
    }
    resumedOnMain = MainThread::IsMainThread();
    resumedFrame = Time::frameCount();
  }
};

TEST_F(HttpRequestTest, TaskFormResumesInsideAFrameAndCanBeCanceled) {
  auto* go = GameObject::Create("fetcher");
  Fetcher* fetcher = go->AddComponent<Fetcher>();
  fetcher->url = server_.baseUrl() + "/echo";
  fetcher->StartCoroutine(fetcher->Fetch());
  ASSERT_TRUE(RunUntil([&] { return fetcher->resumedFrame >= 0; }));
  ASSERT_TRUE(fetcher->response.has_value());
  EXPECT_EQ(fetcher->response->body, "GET:");
  EXPECT_TRUE(fetcher->resumedOnMain);
  // RunUntil stops after the frame that met its condition, so the numbers match only if the
  // routine resumed within that frame.
  EXPECT_EQ(fetcher->resumedFrame, Time::frameCount());

  Fetcher* waiting = go->AddComponent<Fetcher>();
  waiting->url = server_.baseUrl() + "/silent";
  waiting->StartCoroutine(waiting->Fetch());
  // The earlier /echo request is counted too, so 2 means that the silent request has arrived.
  ASSERT_TRUE(RunUntil([&] { return server_.requestCount() == 2; }));
  waiting->cancel.Cancel();
  // Cancelling only posts the abort to the main thread, so frames must run before the routine sees
  // the exception.
  ASSERT_TRUE(RunUntil([&] { return waiting->resumedFrame >= 0; }));
  EXPECT_TRUE(waiting->canceled);
  EXPECT_FALSE(waiting->response.has_value());

  // Destroying the owner of an awaiting routine aborts its request.
  Fetcher* doomed = go->AddComponent<Fetcher>();
  doomed->url = server_.baseUrl() + "/silent";
  doomed->StartCoroutine(doomed->Fetch());
  // The routine runs up to its first wait inside StartCoroutine, so its transfer is already
  // active, and the cancelled one no longer counts.
  EXPECT_EQ(HttpService::Current().activeCount(), 1);
  Destroy(go);
  RunUntil([] { return HttpService::Current().activeCount() == 0; }, 1.0);
  EXPECT_EQ(HttpService::Current().activeCount(), 0);
  EXPECT_EQ(MainThread::ExternalWork(), 0);
}

}  // namespace
}  // namespace engine
