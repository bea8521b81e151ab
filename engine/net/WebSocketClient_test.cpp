/*
 * Drives a WebSocketClient against loopback servers in the same process and checks the results of
 * connects, sends, receives, closes, time-outs and the keep-alive. EchoHandlers turns a text sent
 * by the client into a scripted server action, so a test steers both ends over one socket. Inbox
 * re-arms a receive from its own callback on the worker thread, while the test body runs frames
 * and polls atomics until something has happened. Time-outs need those frames to advance; events
 * on the server's threads are awaited on the wall clock instead. RelayUser covers the awaited
 * forms from a routine.
 */
#include "engine/net/WebSocketClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LoopbackWebSocketServer.h"
#include "engine/testing/TestCertificates.h"
#include "engine/testing/WallClockWait.h"

namespace engine {
namespace {

using engine::testing::HttpServerRequest;
using engine::testing::LoopbackWebSocketServer;

// The receive limit passed by the tests. The over-cap test has it written out as "big:65536" (just
// accepted) and "big:65537" (one byte too many), so change them together.
constexpr std::size_t kCap = 65536;

// Echoes text; "big:N" answers with N bytes, "binary" with a binary frame, "close:CODE" closes with that code,
// "drop" drops the connection, "freeze" stops reading, "pause" answers "paused" and stops reading (so no ping is
// answered any more).
LoopbackWebSocketServer::Handlers EchoHandlers() {
  LoopbackWebSocketServer::Handlers h;
  // The returned number is the handshake's status: 101 upgrades the connection, while a missing or
  // different token gives the 401 that the handshake failure test expects.
  h.accept = [](const HttpServerRequest& r) { return r.Header("Authorization") == "Bearer test-token" ? 101 : 401; };
  h.onText = [](LoopbackWebSocketServer::Connection& c, const std::string& text) {
    // rfind with position 0 is a prefix test. "big:65536" leaves "65536" after four characters,
    // hence 65536 bytes of 'b'; in the same way "close:4001" leaves 4001 after six.
    if (text.rfind("big:", 0) == 0)
      c.SendText(std::string(std::stoul(text.substr(4)), 'b'));
    else if (text == "binary")
      c.SendBinary(std::string("\x00\x01\x02", 3));
    else if (text.rfind("close:", 0) == 0)
      c.Close(std::stoi(text.substr(6)), "server says bye");
    else if (text == "drop")
      c.Drop();
    else if (text == "freeze")
      c.PauseReading();
    else if (text == "pause") {
      // The answer must go out before reading stops: its arrival tells the test that the peer has
      // reached this point and that the silence can be timed from there.
      c.SendText("paused");
      c.PauseReading();
    } else
      c.SendText(text);
  };
  return h;
}

// Collects what a worker-thread receive loop gets. Shared with the callbacks, which may run after the test body.
struct Inbox : std::enable_shared_from_this<Inbox> {
  // Guards `messages` and `error`, which the worker thread writes and the test body reads.
  std::mutex mutex;
  std::vector<WebSocketMessage> messages;
  std::optional<std::string> error;
  // `count` and `ended` are atomic so that a RunUntil condition can poll them without taking the
  // mutex.
  std::atomic<int> count{0};
  std::atomic<bool> ended{false};

  // A callback after an error or a close does not re-arm, so it never touches a client that is gone.
  void Loop(WebSocketClient& client) {
    // The callback owns the inbox but merely refers to the client, so the inbox may outlive the
    // test body whereas the client must exist whenever a message leads to another receive.
    client.ReceiveAsync(
        kCap, [self = shared_from_this(), &client](std::optional<WebSocketMessage> m, std::optional<std::string> e) {
          self->OnReceived(client, std::move(m), std::move(e));
        });
  }

  // Runs on the worker thread and holds the mutex until it returns, even while Loop arms the next
  // receive. That works because ReceiveAsync returns before the next callback runs; a callback
  // made from inside it would lock the non-recursive mutex a second time.
  void OnReceived(WebSocketClient& client, std::optional<WebSocketMessage> m, std::optional<std::string> e) {
    std::lock_guard lock(mutex);
    // No message means the receive failed. The error is stored before `ended` is set, so whoever
    // sees `ended` finds the text in place.
    if (!m) {
      error = e;
      ended = true;
      return;
    }
    // Close and TooLarge both end the connection and so end the loop. The type has to be read
    // here, before the message is moved into the list.
    const bool last = m->type != WebSocketMessageType::Text && m->type != WebSocketMessageType::Binary;
    messages.push_back(std::move(*m));
    // Raised after the message is stored: a count of N means that at least N messages are in the
    // list.
    ++count;
    if (last)
      ended = true;
    else
      Loop(client);
  }
};

class WebSocketClientTest : public engine::testing::EngineTest {
 protected:
  /// Connects with the callback form and runs frames until done; returns the error, if any.
  std::optional<std::string> ConnectAndWait(WebSocketClient& client, const std::string& url) {
    // The callback writes `error` first and the atomic `done` second, so once the wait sees `done`
    // the plain `error` can be read on the main thread. Running frames also lets the connect
    // time-out advance, as it is checked once per frame.
    std::atomic<bool> done{false};
    std::optional<std::string> error;
    client.ConnectAsync(url, {}, [&](std::optional<std::string> e) {
      error = e;
      done = true;
    });
    EXPECT_TRUE(RunUntil([&] { return done.load(); }));
    return error;
  }

  /// Connects with the test token and starts a receive loop; none when the connect failed.
  std::shared_ptr<Inbox> ConnectWithInbox(WebSocketClient& client, const LoopbackWebSocketServer& server) {
    // Has to come before the connect, since the header travels in the opening handshake.
    client.SetRequestHeader("Authorization", "Bearer test-token");
    const auto error = ConnectAndWait(client, server.url("/ws"));
    EXPECT_EQ(error, std::nullopt);
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed connect is
    // recorded by the EXPECT above and passed on as null; callers stop with ASSERT_TRUE(inbox).
    if (error) return nullptr;
    auto inbox = std::make_shared<Inbox>();
    inbox->Loop(client);
    return inbox;
  }

  /// True once no worker operation is counted any more (a callback's bookkeeping ends just after it runs).
  bool Settled() {
    return RunUntil([] { return MainThread::ExternalWork() == 0; }, 1.0);
  }

  // Supplies the certificate of the TLS servers and the CA file that makes the client accept it.
  // As a fixture member it outlives the servers created in a test body.
  engine::testing::TestCertificates certs_;
};

// Queues all 1000 sends without waiting for any of them, then compares the order on both sides:
// `seen` shows what reached the server, the inbox what came back.
TEST_F(WebSocketClientTest, WssWithBearerHeaderExchangesAThousandMessagesInOrder) {
  std::mutex seenMutex;
  std::vector<std::string> seen;
  auto handlers = EchoHandlers();
  // A copy taken before onText is replaced. The new handler captures it by value, so it calls the
  // original echo and not itself.
  auto echo = handlers.onText;
  handlers.onText = [&, echo](LoopbackWebSocketServer::Connection& c, const std::string& text) {
    {
      // The inner scope releases the lock before the echo is sent, so the server does not hold it
      // while writing to the socket.
      std::lock_guard lock(seenMutex);
      seen.push_back(text);
    }
    echo(c, text);
  };
  LoopbackWebSocketServer server({&certs_}, handlers);
  TrustStore::SetCaFile(certs_.caFile());

  WebSocketClient client;
  client.SetRequestHeader("Authorization", "Bearer test-token");
  ASSERT_EQ(ConnectAndWait(client, server.url("/ws?matchId=m%201")), std::nullopt);
  EXPECT_EQ(client.state(), WebSocketState::Open);
  ASSERT_EQ(server.upgradeRequests().size(), 1u);
  // The target must arrive exactly as written: the escape %20 in the query is neither decoded to a
  // space nor escaped again.
  EXPECT_EQ(server.upgradeRequests()[0].target, "/ws?matchId=m%201");

  auto inbox = std::make_shared<Inbox>();
  inbox->Loop(client);
  // Shared with the callbacks because the wait below watches the echoes, not the send callbacks,
  // and one of those may still run after the test body has ended.
  auto sendFailures = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 1000; ++i)
    client.SendTextAsync("message " + std::to_string(i), [sendFailures](std::optional<std::string> e) {
      if (e) ++*sendFailures;
    });
  ASSERT_TRUE(RunUntil([&] { return inbox->count.load() == 1000; }, 60.0));
  EXPECT_EQ(sendFailures->load(), 0);
  std::lock_guard lock(inbox->mutex);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(inbox->messages[i].type, WebSocketMessageType::Text);
    ASSERT_EQ(inbox->messages[i].data, "message " + std::to_string(i));
  }
  std::lock_guard seenLock(seenMutex);
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], "message " + std::to_string(i));
}

// The TCP_NODELAY option of this process's socket connected to 127.0.0.1:port (none: no such socket).
std::optional<int> NoDelayOfSocketTo(int port) {
  // Probes descriptor numbers one by one. getpeername fails for closed descriptors, plain files
  // and the listening socket, so these are skipped. The server's accepted end is skipped too, as
  // its peer port is the client's own port; what matches is the client's end.
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
      continue;
    int value = 0;
    socklen_t size = sizeof value;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) != 0) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// Reads the socket option instead of timing messages, which keeps the test independent of machine
// load. Both transports are tried, since the option has to reach the TCP socket beneath TLS as
// well.
TEST_F(WebSocketClientTest, SmallMessagesGoOutWithoutWaitingForTheLastOnesAcknowledgement) {
  for (const bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    // Optional because the two kinds of server are constructed with different arguments, yet must
    // live until the end of the iteration.
    std::optional<LoopbackWebSocketServer> server;
    if (secure)
      server.emplace(LoopbackWebSocketServer::Options{&certs_}, EchoHandlers());
    else
      server.emplace(EchoHandlers());
    TrustStore::SetCaFile(certs_.caFile());
    WebSocketClient client;
    auto inbox = ConnectWithInbox(client, *server);
    ASSERT_TRUE(inbox);
    // A result of none, meaning no matching socket was found, also fails this comparison.
    EXPECT_EQ(NoDelayOfSocketTo(server->port()), std::optional<int>(1));
  }
}

TEST_F(WebSocketClientTest, HandshakeFailuresAreReported) {
  LoopbackWebSocketServer tlsServer({&certs_}, EchoHandlers());
  {
    WebSocketClient untrusted;  // system store: the test CA is unknown
    untrusted.SetRequestHeader("Authorization", "Bearer test-token");
    auto error = ConnectAndWait(untrusted, tlsServer.url("/ws"));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("certificate verify failed"), std::string::npos) << *error;
    EXPECT_EQ(untrusted.state(), WebSocketState::Aborted);
    EXPECT_EQ(untrusted.error(), *error);
  }
  // Must stay below the first block, which needs the test CA to be still unknown. From here on,
  // the certificate chain of the TLS server can be verified.
  TrustStore::SetCaFile(certs_.caFile());
  {
    WebSocketClient noToken;
    auto error = ConnectAndWait(noToken, tlsServer.url("/ws"));
    EXPECT_EQ(error, "The server returned status code '401' when status code '101' was expected.");
  }
  {
    WebSocketClient wrongHost;  // the certificate names 127.0.0.1, ::1 and localhost only
    wrongHost.SetRequestHeader("Authorization", "Bearer test-token");
    // The certificate's CA is accepted by now, but this address is not among the names it lists.
    // Any error text will do here.
    auto error = ConnectAndWait(wrongHost, "wss://127.0.0.2:" + std::to_string(tlsServer.port()) + "/ws");
    ASSERT_TRUE(error.has_value());
  }
  {
    WebSocketClient badUrl;
    // A connect without an error turns into an empty string, for which rfind gives npos and not 0,
    // so a URL that is wrongly accepted fails the check.
    EXPECT_EQ(ConnectAndWait(badUrl, "https://127.0.0.1/ws").value_or("").rfind("The URL is not", 0), 0u);
  }
  EXPECT_TRUE(Settled());
}

TEST_F(WebSocketClientTest, OverCapMessageIsRefusedAndExactCapAccepted) {
  // Alike over ws and wss; the server sees the 1009 close frame.
  TrustStore::SetCaFile(certs_.caFile());
  for (bool tls : {false, true}) {
    std::mutex mutex;
    std::optional<int> serverSawCode;
    auto handlers = EchoHandlers();
    handlers.onClose = [&](LoopbackWebSocketServer::Connection&, int code, const std::string&) {
      std::lock_guard lock(mutex);
      serverSawCode = code;
    };
    // A null certificate gives a plain ws server, the address of `certs_` a wss one.
    LoopbackWebSocketServer server({tls ? &certs_ : nullptr}, handlers);
    WebSocketClient client;
    auto inbox = ConnectWithInbox(client, server);
    ASSERT_TRUE(inbox);
    // The four requests are queued at once and answered in order: 65536 bytes equal the cap and
    // pass, the binary frame passes, 65537 bytes give TooLarge. The echo of "after" must not show
    // up, which is why exactly three messages are expected.
    client.SendTextAsync("big:65536", [](auto) {});
    client.SendTextAsync("binary", [](auto) {});
    client.SendTextAsync("big:65537", [](auto) {});
    client.SendTextAsync("after", [](auto) {});
    ASSERT_TRUE(RunUntil([&] { return inbox->ended.load(); }));
    {
      std::lock_guard lock(inbox->mutex);
      ASSERT_EQ(inbox->messages.size(), 3u) << tls;
      EXPECT_EQ(inbox->messages[0].type, WebSocketMessageType::Text);
      EXPECT_EQ(inbox->messages[0].data.size(), 65536u);
      EXPECT_EQ(inbox->messages[1].type, WebSocketMessageType::Binary);
      // The explicit length is needed because the data begins with a zero byte; built from the
      // literal alone, the string would be empty.
      EXPECT_EQ(inbox->messages[1].data, std::string("\x00\x01\x02", 3));
      EXPECT_EQ(inbox->messages[2].type, WebSocketMessageType::TooLarge) << tls;
    }
    // Closed and not Aborted: refusing a message that is too large still goes through a close
    // handshake, so a close status is available.
    EXPECT_EQ(client.state(), WebSocketState::Closed);
    EXPECT_EQ(client.closeStatus(), 1009);
    // The server's side ends on its own thread, which no frame reports: wait on the wall clock.
    ASSERT_TRUE(engine::testing::WaitOnWallClock([&] {
      std::lock_guard lock(mutex);
      return serverSawCode.has_value();
    }));
    EXPECT_EQ(serverSawCode, 1009) << tls;
    EXPECT_TRUE(Settled());
  }
}

TEST_F(WebSocketClientTest, ServerCloseCodeAndClientCloseAreReported) {
  // What the server saw of the second connection's close (the first one's end may be reported late).
  std::mutex mutex;
  std::optional<int> serverSawCode;
  std::string serverSawReason;
  auto handlers = EchoHandlers();
  handlers.onClose = [&](LoopbackWebSocketServer::Connection& c, int code, const std::string& reason) {
    // Ids follow the order of connecting: `kicked` is 1 and `leaving` is 2. Another connection
    // opened before `leaving` would shift this number.
    if (c.id() != 2) return;
    std::lock_guard lock(mutex);
    serverSawCode = code;
    serverSawReason = reason;
  };
  LoopbackWebSocketServer server(handlers);

  WebSocketClient kicked;
  kicked.SetRequestHeader("Authorization", "Bearer test-token");
  ASSERT_EQ(ConnectAndWait(kicked, server.url("/ws")), std::nullopt);
  auto inbox = std::make_shared<Inbox>();
  inbox->Loop(kicked);
  kicked.SendTextAsync("close:4001", [](auto) {});
  ASSERT_TRUE(RunUntil([&] { return inbox->ended.load(); }));
  {
    std::lock_guard lock(inbox->mutex);
    // The server answers "close:4001" with a close frame and no text, so the Close entry is the
    // only message.
    ASSERT_EQ(inbox->messages.size(), 1u);
    EXPECT_EQ(inbox->messages[0].type, WebSocketMessageType::Close);
  }
  EXPECT_EQ(kicked.state(), WebSocketState::Closed);
  EXPECT_EQ(kicked.closeStatus(), 4001);
  EXPECT_EQ(kicked.closeStatusDescription(), "server says bye");
  // A close handshake started by the peer, even with an application code such as 4001, is an
  // orderly end and leaves no error text.
  EXPECT_TRUE(kicked.error().empty());

  WebSocketClient leaving;
  leaving.SetRequestHeader("Authorization", "Bearer test-token");
  ASSERT_EQ(ConnectAndWait(leaving, server.url("/ws")), std::nullopt);
  std::atomic<bool> closed{false};
  std::optional<std::string> closeError;
  leaving.CloseAsync(1000, "leave", [&](std::optional<std::string> e) {
    closeError = e;
    closed = true;
  });
  // The state is live: the io thread may already have finished the handshake by the time it is read.
  const auto afterClose = leaving.state();
  EXPECT_TRUE(afterClose == WebSocketState::CloseSent || afterClose == WebSocketState::Closed)
      << static_cast<int>(afterClose);
  ASSERT_TRUE(RunUntil([&] { return closed.load(); }));
  EXPECT_EQ(closeError, std::nullopt);
  EXPECT_EQ(leaving.state(), WebSocketState::Closed);
  EXPECT_EQ(leaving.closeStatus(), 1000);
  // The server's thread reports the close: no frame does.
  engine::testing::WaitOnWallClock([&] {
    std::lock_guard lock(mutex);
    return serverSawCode.has_value();
  });
  std::lock_guard lock(mutex);
  EXPECT_EQ(serverSawCode, 1000);
  EXPECT_EQ(serverSawReason, "leave");
}

// Without a close frame the pending receive fails with an error instead of giving a Close message,
// and the client keeps that same text as its own error.
TEST_F(WebSocketClientTest, DroppedPeerEndsTheSocketWithAnError) {
  LoopbackWebSocketServer server(EchoHandlers());
  WebSocketClient client;
  auto inbox = ConnectWithInbox(client, server);
  ASSERT_TRUE(inbox);
  client.SendTextAsync("drop", [](auto) {});
  ASSERT_TRUE(RunUntil([&] { return inbox->ended.load(); }));
  std::lock_guard lock(inbox->mutex);
  EXPECT_TRUE(inbox->messages.empty());
  ASSERT_TRUE(inbox->error.has_value());
  EXPECT_EQ(client.state(), WebSocketState::Aborted);
  EXPECT_EQ(client.error(), *inbox->error);
  std::atomic<bool> failed{false};
  // A send on a dead socket must still call back. The flag is set by an error alone, so a send
  // reported as successful would let the wait run out.
  client.SendTextAsync("after", [&](std::optional<std::string> e) { failed = e.has_value(); });
  EXPECT_TRUE(RunUntil([&] { return failed.load(); }));
}

TEST_F(WebSocketClientTest, ConnectAndCloseTimeoutsRunOnTheRealTimeClock) {
  // A plain HTTP server that never answers the upgrade request.
  engine::testing::LoopbackHttpServer silent;
  // The server accepts the TCP connection and reads the request but sends no reply, which leaves
  // the client waiting in the upgrade phase until its time-out.
  silent.Route("GET", "/ws", [](const HttpServerRequest&) {
    engine::testing::HttpServerResponse r;
    r.noReply = true;
    return r;
  });
  WebSocketClient client;
  client.SetConnectTimeout(10.0);
  std::atomic<bool> done{false};
  std::optional<std::string> error;
  // Taken before the connect starts, so the client's deadline cannot lie earlier than `start` +
  // 10.
  const double start = Time::realtimeSinceStartup();
  client.ConnectAsync("ws://127.0.0.1:" + std::to_string(silent.port()) + "/ws", {}, [&](std::optional<std::string> e) {
    error = e;
    done = true;
  });
  ASSERT_TRUE(RunUntil([&] { return silent.requestCount() == 1; }));
  // Stops one step short of the deadline. With `start` at 0, the loop still steps at 9.90 because
  // 9.95 is below 10, but ends at 9.95 because the next step would reach 10.00. The 1e-9 absorbs
  // rounding in the summed steps; the single Step below then crosses the deadline.
  while (!done && Time::realtimeSinceStartup() + 0.05 < start + 10.0 - 1e-9) {
    Step(0.05f);
    MainThread::WaitForPost(0.001);
  }
  EXPECT_FALSE(done.load()) << "finished before the time-out";
  Step(0.05f);
  ASSERT_TRUE(RunUntil([&] { return done.load(); }, 1.0));
  EXPECT_EQ(error, "The WebSocket connection timed out.");
  EXPECT_EQ(client.state(), WebSocketState::Aborted);

  LoopbackWebSocketServer server(EchoHandlers());
  WebSocketClient closing;
  closing.SetRequestHeader("Authorization", "Bearer test-token");
  closing.SetCloseTimeout(3.0);
  ASSERT_EQ(ConnectAndWait(closing, server.url("/ws")), std::nullopt);
  std::atomic<bool> echoed{false};
  // One receive rather than an inbox loop: it is used up by the echo, so none is pending when
  // CloseAsync has to wait for the peer's close frame.
  closing.ReceiveAsync(kCap, [&](auto m, auto) { echoed = m.has_value(); });
  closing.SendTextAsync("hello", [](auto) {});
  ASSERT_TRUE(RunUntil([&] { return echoed.load(); }));
  closing.SendTextAsync("freeze", [](auto) {});
  // "freeze" gets no answer that could be waited for, so a short run gives it time to arrive.
  // Otherwise the server might still answer the close.
  RunFor(0.1);
  std::atomic<bool> closed{false};
  std::optional<std::string> closeError;
  const double closeStart = Time::realtimeSinceStartup();
  closing.CloseAsync(1000, "leave", [&](std::optional<std::string> e) {
    closeError = e;
    closed = true;
  });
  // 2.9 s stays below the 3 s limit, so the handshake must still be open; the wait that follows
  // allows at most one more second for it to fail.
  RunFor(2.9);
  EXPECT_FALSE(closed.load());
  EXPECT_EQ(closing.state(), WebSocketState::CloseSent);
  ASSERT_TRUE(RunUntil([&] { return closed.load(); }, 1.0));
  EXPECT_GE(Time::realtimeSinceStartup(), closeStart + 3.0);
  EXPECT_EQ(closeError, "The WebSocket close handshake timed out.");
  EXPECT_EQ(closing.state(), WebSocketState::Aborted);
  EXPECT_TRUE(Settled());
}

// Runs the same silent peer through three settings. The expected loss is the sum of both times: 5
// + 10 = 15 s by default and 1 + 2 = 3 s when set per client. With a ping time of 0 the keep-alive
// is off and the socket must survive the silence.
TEST_F(WebSocketClientTest, APeerThatStopsAnsweringIsGivenUpOnTheRealTimeClock) {
  struct Case {
    const char* name;
    std::optional<std::pair<double, double>> keepAlive;  // none: the defaults
    std::optional<double> lostAfter;                     // seconds of silence; none: kept
  };
  const Case cases[] = {
      {"defaults: a ping after 5 s, given up 10 s later", std::nullopt, 15.0},
      {"set per client", std::pair{1.0, 2.0}, 3.0},
      {"turned off", std::pair{0.0, 10.0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackWebSocketServer server(EchoHandlers());
    WebSocketClient client;
    if (c.keepAlive) client.SetKeepAlive(c.keepAlive->first, c.keepAlive->second);
    auto inbox = ConnectWithInbox(client, server);
    ASSERT_TRUE(inbox);
    client.SendTextAsync("pause", [](auto) {});
    ASSERT_TRUE(RunUntil([&] { return inbox->count.load() == 1; }));
    // The receive is pending again and the peer reads nothing more: the silence starts now.
    const double start = Time::realtimeSinceStartup();
    // Ends 0.2 s before the expected loss, for example at 14.8 s for the defaults. Without a loss
    // time it runs 59.8 s, and the 0.5 s wait below goes past the minute.
    RunFor(c.lostAfter.value_or(60.0) - 0.2);
    EXPECT_FALSE(inbox->ended.load()) << "given up early";
    EXPECT_EQ(client.state(), WebSocketState::Open);
    if (!c.lostAfter) {
      EXPECT_FALSE(RunUntil([&] { return inbox->ended.load(); }, 0.5));
      // Makes the pending receive fail while the client still exists, so the inbox has ended
      // before this iteration destroys the client it refers to.
      client.Abort();
      ASSERT_TRUE(RunUntil([&] { return inbox->ended.load(); }));
      continue;
    }
    ASSERT_TRUE(RunUntil([&] { return inbox->ended.load(); }, 1.0));
    EXPECT_GE(Time::realtimeSinceStartup(), start + *c.lostAfter);
    {
      std::lock_guard lock(inbox->mutex);
      EXPECT_EQ(inbox->error, "The WebSocket peer stopped answering.");
    }
    EXPECT_EQ(client.state(), WebSocketState::Aborted);
    EXPECT_EQ(client.error(), "The WebSocket peer stopped answering.");
    std::atomic<bool> failed{false};
    client.SendTextAsync("after", [&](std::optional<std::string> e) { failed = e.has_value(); });
    EXPECT_TRUE(RunUntil([&] { return failed.load(); }));
  }
  EXPECT_TRUE(Settled());
}

// Bounds each ping from both sides: none may arrive before 5 s of silence, and one must have
// arrived soon after. Since the moment at which the client notices a pong is known only as a
// range, the test carries that range from one ping to the next.
TEST_F(WebSocketClientTest, KeepAlivePingsASilentPeerAfterFiveSecondsAndKeepsOneThatAnswers) {
  EXPECT_EQ(WebSocketClient::kDefaultKeepAlivePing, 5.0);
  EXPECT_EQ(WebSocketClient::kDefaultKeepAliveGiveUp, 10.0);
  LoopbackWebSocketServer server(EchoHandlers());
  WebSocketClient client;
  auto inbox = ConnectWithInbox(client, server);
  ASSERT_TRUE(inbox);
  client.SendTextAsync("hello", [](auto) {});
  ASSERT_TRUE(RunUntil([&] { return inbox->count.load() == 1; }));
  auto peer = server.connections().at(0);
  // The ping and its pong travel through real threads, which a fast run of manual frames can outpace (10 s of
  // frames without the pong reads as a lost peer): wait on the wall clock for each before time moves on. The client
  // takes the peer as heard at its first frame after a frame arrived, which lies between `earliest` and `latest`.
  const auto now = [] { return Time::realtimeSinceStartup(); };
  const double start = now();
  double earliest = start, latest = start + 0.05;
  for (int ping = 1; ping <= 4; ++ping) {
    // Runs up to 0.1 s before the earliest moment a ping could be due. With `start` at 0, the
    // first window goes from 4.9 to 5.15, the second from 9.8 to 10.30 and the fourth from 19.6 to
    // 20.60. The max covers a clock that is already past that point.
    RunFor(std::max(0.0, earliest + 4.9 - now()), 0.05f);
    EXPECT_EQ(peer->pingsReceived(), ping - 1) << "pinged before 5 s of silence";
    const double windowStart = now();
    // Read before the ping can go out, so the pong is certain to raise the number above it.
    const std::uint64_t heard = client.framesHeard();
    RunFor(latest + 5.1 - now(), 0.05f);
    ASSERT_TRUE(testing::WaitOnWallClock([&] { return peer->pingsReceived() == ping; })) << ping;
    // The peer's pong counts as an answer: the client pings again after each 5 s of silence and never gives up.
    ASSERT_TRUE(testing::WaitOnWallClock([&] { return client.framesHeard() > heard; })) << ping;
    EXPECT_EQ(client.state(), WebSocketState::Open);
    // The pong cannot have been noticed before this window began, nor later than one 0.05 s frame
    // from now; these become the limits for the next ping.
    earliest = windowStart;
    latest = now() + 0.05;
  }
  // Beyond the 15 s after which an unanswered peer would have been given up, so the pongs must
  // have counted as signs of life.
  EXPECT_GE(Time::realtimeSinceStartup(), start + 20.0);
  EXPECT_FALSE(inbox->ended.load());
  EXPECT_EQ(client.error(), "");
  client.SendTextAsync("still there", [](auto) {});
  ASSERT_TRUE(RunUntil([&] { return inbox->count.load() == 2; }));
  client.Abort();
  ASSERT_TRUE(RunUntil([&] { return inbox->ended.load(); }));
  EXPECT_TRUE(Settled());
}

// The task forms, awaited from a routine on the main thread.
class RelayUser : public Behaviour {
  ZOR_COMPONENT(RelayUser)
 public:
  std::string url;
  // Cancelled by the test body. Each component has its own source, so cancelling one routine
  // leaves another untouched.
  CancellationTokenSource cancel;
  std::vector<std::string> got;
  std::string failure;
  bool canceled = false;
  bool finished = false;
  // Combined with && after each connect and receive, so a single resume on another thread keeps it
  // false.
  bool allOnMain = true;
  // The client is a local of the coroutine and lives across its awaits until the routine ends.
  // With `waitForever` the routine stays in a receive until its token is cancelled; otherwise it
  // closes normally.
  Routine Run(bool waitForever) {
    WebSocketClient client;
    client.SetRequestHeader("Authorization", "Bearer test-token");
    try {
      co_await client.Connect(url, cancel.Token());
      allOnMain = allOnMain && MainThread::IsMainThread();
      for (const char* text : {"one", "two", "three"}) {
        co_await client.SendText(text, cancel.Token());
        WebSocketMessage m = co_await client.Receive(kCap, cancel.Token());
        allOnMain = allOnMain && MainThread::IsMainThread();
        got.push_back(m.data);
      }
      // All three echoes have been taken and nothing more was sent, so no message can complete
      // this receive.
      if (waitForever) co_await client.Receive(kCap, cancel.Token());
      co_await client.Close(1000, "done");
    } catch (const OperationCanceled&) {
      canceled = true;
    } catch (const WebSocketError& e) {
      failure = e.what();
    }
    // Reached after success and after both handled exceptions, so the test can wait for it and
    // then look at `failure` or `canceled` to learn how the routine ended.
    finished = true;
  }
};

TEST_F(WebSocketClientTest, TaskFormsAwaitFromRoutinesAndCancel) {
  LoopbackWebSocketServer server(EchoHandlers());
  auto* go = GameObject::Create("relay");
  RelayUser* user = go->AddComponent<RelayUser>();
  user->url = server.url("/ws");
  user->StartCoroutine(user->Run(false));
  ASSERT_TRUE(RunUntil([&] { return user->finished; }));
  EXPECT_EQ(user->failure, "");
  EXPECT_EQ(user->got, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(user->allOnMain);

  RelayUser* waiting = go->AddComponent<RelayUser>();
  waiting->url = server.url("/ws");
  waiting->StartCoroutine(waiting->Run(true));
  ASSERT_TRUE(RunUntil([&] { return waiting->got.size() == 3; }));
  // The third text is stored just before the routine enters its last receive; these frames let it
  // get there, so the cancellation hits a pending operation.
  RunFor(0.1);
  waiting->cancel.Cancel();
  ASSERT_TRUE(RunUntil([&] { return waiting->finished; }));
  EXPECT_TRUE(waiting->canceled);
  EXPECT_TRUE(Settled());
}

}  // namespace
}  // namespace engine
