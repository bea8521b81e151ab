#include "networking/relay/RelaySocket.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/service/ManualClock.h"
#include "engine/testing/TestCertificates.h"
#include "engine/testing/WallClockWait.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/testing/FakeRelayDirectory.h"
#include "networking/relay/testing/RelayTestPeer.h"

namespace Zor::Networking::Relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using engine::testing::WaitOnWallClock;
using Testing::RelayTestPeer;

constexpr std::int64_t kStartMs = 1'735'689'600'000;
constexpr std::size_t kMaxInbound = 4096;

/// One relay socket served on 127.0.0.1 (plain ws, or wss when the parameter is true) on its own io thread, for
/// member "a" of the classic room "m-1"; the test drives the socket as the room would (Send, Ping, Close from any
/// thread) and reads what a standard WebSocket client receives.
class RelaySocketTest : public ::testing::TestWithParam<bool> {
 protected:
  RelaySocketTest() : clock_(kStartMs), relay_(directory_, clock_, {}, {}), acceptor_(io_) {
    directory_.AddUser("tok-a", "a");
    directory_.AddRoom({"m-1", "classic", {"a"}, kStartMs + 3'600'000});
    tls_.use_certificate_chain(asio::buffer(certificates_.serverCertificatePem()));
    tls_.use_private_key(asio::buffer(certificates_.serverKeyPem()), asio::ssl::context::pem);
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RelaySocketTest() override {
    client_.reset();
    if (drop_) {
      std::promise<void> dropped;
      drop_([&] { dropped.set_value(); });
      dropped.get_future().wait();
    }
    work_.reset();
    io_.stop();
    thread_.join();
  }

  bool Secure() const { return GetParam(); }

  /// Accepts one connection and upgrades it; the client is connected once this returns.
  RelayTestPeer& Connect() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      beast::tcp_stream tcp(std::move(socket));
      if (!Secure()) return ReadRequest(std::make_shared<beast::tcp_stream>(std::move(tcp)));
      auto tls = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(tcp), tls_);
      tls->async_handshake(asio::ssl::stream_base::server, [this, tls](beast::error_code ec) {
        if (!ec) ReadRequest(tls);
      });
    });
    const std::string url = std::string(Secure() ? "wss" : "ws") + "://127.0.0.1:" +
                            std::to_string(acceptor_.local_endpoint().port()) + "/ws?matchId=m-1";
    client_ = std::make_unique<RelayTestPeer>(url, "tok-a", Secure() ? certificates_.caFile() : std::string());
    EXPECT_EQ(client_->status(), 101) << client_->error();
    EXPECT_TRUE(WaitOnWallClock([&] { return Socket() != nullptr; }));
    // The room's own opening messages have gone out: what the test queues from here is all the test's (else a
    // large burst queued first would make the room close the connection as backlogged when it sends them).
    EXPECT_TRUE(client_->WaitFor([](const Testing::RelayMessageLog& log) { return log.Count() >= 1; }));
    return *client_;
  }

  std::shared_ptr<RelayPeer> Socket() {
    std::lock_guard lock(mutex_);
    return socket_;
  }
  /// Waits until the io thread has run everything posted to it so far.
  void Drain() {
    std::promise<void> done;
    asio::post(io_, [&] { done.set_value(); });
    done.get_future().wait();
  }
  /// Runs `job` on the socket's io thread, as the room's own calls run.
  void OnIoThread(std::function<void()> job) { asio::post(io_, std::move(job)); }
 public:
  /// The messages the client received that the test sent (the room's own start with '{').
  static std::vector<std::string> Sent(const RelayTestPeer& client) {
    std::vector<std::string> out;
    for (auto& text : client.received().Messages())
      if (text.empty() || text.front() != '{') out.push_back(std::move(text));
    return out;
  }

 private:
  template <class Stream>
  void ReadRequest(std::shared_ptr<Stream> stream) {
    auto buffer = std::make_shared<beast::flat_buffer>();
    auto request = std::make_shared<Request>();
    http::async_read(*stream, *buffer, *request, [this, stream, buffer, request](beast::error_code ec, std::size_t) {
      if (ec) return;
      using Socket = RelaySocket<Stream, Request>;
      auto socket = std::make_shared<Socket>(
          std::move(*stream), std::move(*request), relay_, [](std::function<void()> job) { job(); }, kMaxInbound,
          nullptr);
      socket->Start();
      std::lock_guard lock(mutex_);
      socket_ = socket;
      drop_ = [socket](std::function<void()> done) { socket->Drop(std::move(done)); };
    });
  }

  engine::testing::TestCertificates certificates_;
  Testing::FakeRelayDirectory directory_;
  Backend::Service::ManualClock clock_;
  MatchRelay relay_;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{io_.get_executor()};
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::mutex mutex_;
  std::shared_ptr<RelayPeer> socket_;
  std::function<void(std::function<void()>)> drop_;
  std::unique_ptr<RelayTestPeer> client_;
};

/// A message of `size` bytes naming its index (when it fits), so a lost, doubled or cut one shows.
std::string Message(std::size_t index, std::size_t size) {
  std::string text = "m" + std::to_string(index) + ":";
  if (text.size() > size) return std::string(size, 'x');
  text.resize(size, static_cast<char>('a' + index % 26));
  return text;
}

/// Sends 400 messages of growing size; returns them.
std::vector<std::string> SendBurst(RelayPeer& socket) {
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < 400; ++i) {
    sent.push_back(Message(i, 1000 + 37 * i));
    socket.Send(std::make_shared<const std::string>(sent.back()));
  }
  return sent;
}

/// What the client got of the test's messages is a whole prefix of `sent`: nothing cut, nothing after the close.
void ExpectPrefixOf(const RelayTestPeer& client, const std::vector<std::string>& sent) {
  const auto got = RelaySocketTest::Sent(client);
  ASSERT_LE(got.size(), sent.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], sent[i]) << "message " << i;
}

TEST_P(RelaySocketTest, MessagesQueuedInABurstArriveWholeInOrderAroundPingsAndBeforeTheClose) {
  RelayTestPeer& client = Connect();
  const auto socket = Socket();
  ASSERT_NE(socket, nullptr);
  // Every frame length form (7-bit, 16-bit, 64-bit) and its edges, over several TLS records per write.
  const std::size_t sizes[] = {0, 1, 125, 126, 127, 3000, 65535, 65536, 100'000, 16'384, 16'385};
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 1200; ++i) {
    expected.push_back(Message(i, sizes[i % std::size(sizes)]));
    socket->Send(std::make_shared<const std::string>(expected.back()));
    if (i % 100 == 50) socket->Ping();
  }
  socket->Close(1000, "match over");
  EXPECT_EQ(client.WaitClosed(std::chrono::seconds(20)), 1000);
  const auto got = Sent(client);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "message " << i;
  EXPECT_EQ(client.PingsReceived(), 12);
  EXPECT_TRUE(WaitOnWallClock([&] { return socket->QueuedBytes() == 0; }));
}

TEST_P(RelaySocketTest, MessagesSentFromSeveralThreadsAtOnceAllArriveEachThreadsInItsOrder) {
  RelayTestPeer& client = Connect();
  const auto socket = Socket();
  ASSERT_NE(socket, nullptr);
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        socket->Send(std::make_shared<const std::string>("t" + std::to_string(t) + ":" + std::to_string(i) + ":" +
                                                         std::string(static_cast<std::size_t>(i % 7) * 900, 'p')));
    });
  for (auto& sender : senders) sender.join();
  socket->Close(1000, "match over");
  EXPECT_EQ(client.WaitClosed(std::chrono::seconds(20)), 1000);
  std::vector<int> next(kThreads, 0);
  std::size_t count = 0;
  for (const auto& text : Sent(client)) {
    const int t = text[1] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << text.substr(0, 20);
    const std::string head = "t" + std::to_string(t) + ":" + std::to_string(next[static_cast<std::size_t>(t)]) + ":";
    ASSERT_EQ(text.substr(0, head.size()), head);
    ++next[static_cast<std::size_t>(t)];
    ++count;
  }
  EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kEach));
  EXPECT_TRUE(WaitOnWallClock([&] { return socket->QueuedBytes() == 0; }));
}

// The room sends from the socket's own io thread (those items skip the hand-off) while another thread sends too:
// each side's messages arrive in its order, the pings and the close among them.
TEST_P(RelaySocketTest, MessagesSentOnTheSocketsOwnThreadAndFromAnotherArriveEachInItsOrder) {
  RelayTestPeer& client = Connect();
  const auto socket = Socket();
  ASSERT_NE(socket, nullptr);
  constexpr int kRounds = 10;
  constexpr int kPerRound = 60;
  constexpr int kOther = 600;
  std::thread other([&] {
    for (int i = 0; i < kOther; ++i)
      socket->Send(std::make_shared<const std::string>("o:" + std::to_string(i) + ":" +
                                                       std::string(static_cast<std::size_t>(i % 5) * 700, 'o')));
  });
  for (int round = 0; round < kRounds; ++round) {
    OnIoThread([&, round] {
      for (int j = 0; j < kPerRound; ++j) {
        const int i = round * kPerRound + j;
        socket->Send(std::make_shared<const std::string>("s:" + std::to_string(i) + ":" +
                                                         std::string(static_cast<std::size_t>(i % 9) * 500, 's')));
      }
      if (round % 3 == 0) socket->Ping();
    });
  }
  other.join();
  Drain();
  OnIoThread([&] { socket->Close(1000, "match over"); });
  EXPECT_EQ(client.WaitClosed(std::chrono::seconds(20)), 1000);
  int nextOwn = 0, nextOther = 0;
  for (const auto& text : Sent(client)) {
    int& next = text[0] == 's' ? nextOwn : nextOther;
    const std::string head = text.substr(0, 2) + std::to_string(next) + ":";
    ASSERT_EQ(text.substr(0, head.size()), head);
    ++next;
  }
  EXPECT_EQ(nextOwn, kRounds * kPerRound);
  EXPECT_EQ(nextOther, kOther);
  EXPECT_EQ(client.PingsReceived(), 4);
  EXPECT_TRUE(WaitOnWallClock([&] { return socket->QueuedBytes() == 0; }));
}

TEST_P(RelaySocketTest, QueuedBytesCountWhatIsNotWrittenYetForASilentPeer) {
  RelayTestPeer& client = Connect();
  const auto socket = Socket();
  ASSERT_NE(socket, nullptr);
  client.Silence();
  const auto big = std::make_shared<const std::string>(1 << 20, 'q');
  constexpr std::size_t kCount = 96;
  for (std::size_t i = 0; i < kCount; ++i) socket->Send(big);
  Drain();
  // The kernel's buffers take some tens of MiB at most; the rest is still the socket's.
  EXPECT_GE(socket->QueuedBytes(), (kCount - 48) << 20);
  EXPECT_LE(socket->QueuedBytes(), kCount << 20);
}

TEST_P(RelaySocketTest, TheClientsCloseOrAnOversizedMessageDuringABurstEndsTheStreamCleanly) {
  struct Case {
    const char* name;
    bool oversized;
    int code;
  };
  for (const Case& c : {Case{"client close", false, 1000}, Case{"oversized message", true, 1009}}) {
    SCOPED_TRACE(c.name);
    RelayTestPeer& client = Connect();
    const auto socket = Socket();
    ASSERT_NE(socket, nullptr);
    const std::vector<std::string> expected = SendBurst(*socket);
    if (c.oversized)
      client.SendText(std::string(kMaxInbound + 1, 'o'));
    else
      client.Close(1000);
    EXPECT_EQ(client.WaitClosed(std::chrono::seconds(20)), c.code);
    // What arrived is a whole prefix of what was sent: nothing cut, nothing after the close frame.
    ExpectPrefixOf(client, expected);
    Drain();
  }
}

TEST_P(RelaySocketTest, CloseNowDiscardsWhatASilentReaderHasQueuedAndEverythingAfter) {
  {
    Connect().Silence();
    const auto socket = Socket();
    ASSERT_NE(socket, nullptr);
    const auto big = std::make_shared<const std::string>(1 << 20, 'q');
    for (int i = 0; i < 96; ++i) socket->Send(big);
    Drain();
    ASSERT_GE(socket->QueuedBytes(), std::size_t{48} << 20);
    socket->CloseNow(1008, "outbound backlog");
    for (int i = 0; i < 8; ++i) socket->Send(big);  // after the close: never queued
    Drain();
    // Only the write on its way (one frame of this size goes alone) is still counted.
    EXPECT_LE(socket->QueuedBytes(), std::size_t{1} << 20);
  }
}

TEST_P(RelaySocketTest, CloseNowClosesWith1008AfterAWholePrefixOfTheQueue) {
  {
    RelayTestPeer& client = Connect();
    const auto socket = Socket();
    ASSERT_NE(socket, nullptr);
    const std::vector<std::string> expected = SendBurst(*socket);
    socket->CloseNow(1008, "outbound backlog");
    socket->Send(std::make_shared<const std::string>("after the close"));
    EXPECT_EQ(client.WaitClosed(std::chrono::seconds(20)), 1008);
    // What arrived is a whole prefix of what was sent, and nothing after the close.
    ExpectPrefixOf(client, expected);
    EXPECT_TRUE(WaitOnWallClock([&] { return socket->QueuedBytes() == 0; }));
  }
}

TEST_P(RelaySocketTest, CloseNowOnTheSocketsOwnThreadClosesWith1008AfterAWholePrefixAndTakesNothingLater) {
  {
    RelayTestPeer& client = Connect();
    const auto socket = Socket();
    ASSERT_NE(socket, nullptr);
    std::vector<std::string> expected;
    OnIoThread([&] {
      expected = SendBurst(*socket);
      socket->CloseNow(1008, "outbound backlog");
      socket->Send(std::make_shared<const std::string>("after the close"));
      socket->Close(1000, "match over");  // the first close frame is the one sent
    });
    EXPECT_EQ(client.WaitClosed(std::chrono::seconds(20)), 1008);
    Drain();  // `expected` was filled on the io thread
    ExpectPrefixOf(client, expected);
    EXPECT_TRUE(WaitOnWallClock([&] { return socket->QueuedBytes() == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, RelaySocketTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Tcp"; });

}  // namespace
}  // namespace Zor::Networking::Relay
