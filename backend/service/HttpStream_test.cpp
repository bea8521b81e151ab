#include "backend/service/HttpStream.h"

#include "backend/service/testing/DriveContexts.h"
#include "engine/testing/TestCertificates.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace Zor::Backend::Service {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

bool Drive(std::initializer_list<asio::io_context*> contexts, const std::function<bool()>& done)
{
    return Testing::DriveContexts(contexts, done);
}

// A server-side HttpStream on `serverIo` and its client on `clientIo`, over 127.0.0.1, TLS or plain; all driven by
// hand from the test's thread.
class StreamPair {
public:
    StreamPair(asio::io_context& serverIo, bool secure) : secure_(secure)
    {
        serverTls_.use_certificate_chain(asio::buffer(certificates_.serverCertificatePem()));
        serverTls_.use_private_key(asio::buffer(certificates_.serverKeyPem()), asio::ssl::context::pem);
        clientTls_.set_verify_mode(asio::ssl::verify_none);
        tcp::acceptor acceptor(serverIo, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        client_.next_layer().connect(acceptor.local_endpoint());
        tcp::socket accepted = acceptor.accept();
        server_.emplace(secure ? HttpStream(HttpStream::Tcp(std::move(accepted)), serverTls_)
                               : HttpStream(HttpStream::Tcp(std::move(accepted))));
        if (secure) {
            bool serverDone = false, clientDone = false;
            server_->AsyncHandshake(asio::ssl::stream_base::server, [&](boost::system::error_code ec) {
                EXPECT_FALSE(ec) << ec.message();
                serverDone = true;
            });
            client_.async_handshake(asio::ssl::stream_base::client, [&](boost::system::error_code ec) {
                EXPECT_FALSE(ec) << ec.message();
                clientDone = true;
            });
            EXPECT_TRUE(Drive({&serverIo, &clientIo_}, [&] { return serverDone && clientDone; }));
        }
    }

    HttpStream& server() { return *server_; }
    void Replace(HttpStream moved) { server_.emplace(std::move(moved)); }

    void ClientWrite(const std::string& text)
    {
        boost::system::error_code ec;
        if (secure_) {
            asio::write(client_, asio::buffer(text), ec);
        } else {
            asio::write(client_.next_layer(), asio::buffer(text), ec);
        }
        ASSERT_FALSE(ec) << ec.message();
    }
    // What the client reads next (one read).
    std::string ClientRead()
    {
        char data[256];
        boost::system::error_code ec;
        const std::size_t n =
            secure_ ? client_.read_some(asio::buffer(data), ec) : client_.next_layer().read_some(asio::buffer(data), ec);
        EXPECT_FALSE(ec) << ec.message();
        return std::string(data, n);
    }
    // What the server stream reads next (one read), running only `serverIo`: none if it does not complete there.
    std::optional<std::string> ServerRead(asio::io_context& serverIo)
    {
        auto data = std::make_shared<std::array<char, 256>>();
        std::optional<std::string> got;
        server_->async_read_some(asio::buffer(*data), [&, data](boost::system::error_code ec, std::size_t n) {
            EXPECT_FALSE(ec) << ec.message();
            got = std::string(data->data(), n);
        });
        if (!Drive({&serverIo}, [&] { return got.has_value(); })) {
            return std::nullopt;
        }
        return got;
    }
    bool ServerWrite(asio::io_context& serverIo, const std::string& text)
    {
        bool done = false;
        asio::async_write(*server_, asio::buffer(text), [&](boost::system::error_code ec, std::size_t) {
            EXPECT_FALSE(ec) << ec.message();
            done = true;
        });
        return Drive({&serverIo}, [&] { return done; });
    }

private:
    const bool secure_;
    engine::testing::TestCertificates certificates_;
    asio::ssl::context serverTls_{asio::ssl::context::tls_server};
    asio::ssl::context clientTls_{asio::ssl::context::tls_client};
    asio::io_context clientIo_;
    asio::ssl::stream<tcp::socket> client_{clientIo_, clientTls_};
    std::optional<HttpStream> server_;
};

TEST(HttpStreamTest, AStreamMovesToAnotherContextWithItsTlsSessionAndGoesOnBothWays)
{
    for (const bool secure : {true, false}) {
        SCOPED_TRACE(secure ? "tls" : "plain");
        asio::io_context first, second;
        StreamPair pair(first, secure);
        pair.ClientWrite("hello");
        EXPECT_EQ(pair.ServerRead(first), "hello");

        auto moved = pair.server().MoveTo(second);
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(moved->Secure(), secure);
        EXPECT_EQ(&moved->get_executor().context(), &static_cast<asio::execution_context&>(second));
        EXPECT_FALSE(pair.server().Socket().socket().is_open());  // the stream left behind lets go of the socket
        pair.Replace(std::move(*moved));

        // Both ways, served by the second context alone: the session's keys and sequence numbers came along.
        pair.ClientWrite("after the move");
        EXPECT_EQ(pair.ServerRead(second), "after the move");
        ASSERT_TRUE(pair.ServerWrite(second, "answered from the second"));
        EXPECT_EQ(pair.ClientRead(), "answered from the second");
    }
}

TEST(HttpStreamTest, MovingBetweenReadsLosesNoByteWhateverTheSessionHoldsBuffered)
{
    // 40 KB in records of up to 16 KB, read 256 bytes at a time, with a move tried after every read: a move goes
    // through only when nothing waits between the session and the socket, and then the rest comes on the new
    // context; a refused move leaves the stream reading on where it was.
    asio::io_context first, second;
    StreamPair pair(first, true);
    std::string sent;
    for (int i = 0; sent.size() < 40'000; ++i) {
        sent += std::to_string(i) + ",";
    }
    pair.ClientWrite(sent);
    std::string received;
    asio::io_context* current = &first;
    int moves = 0, refused = 0;
    while (received.size() < sent.size()) {
        const auto piece = pair.ServerRead(*current);
        ASSERT_TRUE(piece.has_value());
        received += *piece;
        asio::io_context* other = current == &first ? &second : &first;
        if (auto moved = pair.server().MoveTo(*other)) {
            pair.Replace(std::move(*moved));
            current = other;
            ++moves;
        } else {
            EXPECT_TRUE(pair.server().Socket().socket().is_open());
            ++refused;
        }
    }
    EXPECT_EQ(received, sent);
    EXPECT_GT(moves, 0);
    EXPECT_GT(refused, 0);  // both ways were taken
}

TEST(HttpStreamTest, AStreamMovesBetweenIoThreadsMidConversationAndIsServedThereAlone)
{
    // Each context runs on a thread of its own, as the io threads do: the first reads, moves the stream to the
    // second from its own thread, and the second reads what came next (maybe read ahead on the first) and answers.
    asio::io_context first, second;
    StreamPair pair(first, true);
    auto firstWork = asio::make_work_guard(first);
    auto secondWork = asio::make_work_guard(second);
    first.restart();  // the handshake's polls ran it out of work
    std::thread firstThread([&] { first.run(); });
    std::thread secondThread([&] { second.run(); });
    pair.ClientWrite("one");
    pair.ClientWrite("two");

    std::promise<std::string> heard;
    auto data = std::make_shared<std::array<char, 3>>();
    asio::post(first, [&, data] {
        pair.server().async_read_some(asio::buffer(*data), [&, data](boost::system::error_code ec, std::size_t n) {
            const std::string got = ec ? "failed" : std::string(data->data(), n);
            auto moved = pair.server().MoveTo(second);
            if (!moved) {
                heard.set_value(got + " and not moved");
                return;
            }
            pair.Replace(std::move(*moved));
            asio::post(second, [&, got, data] {
                pair.server().async_read_some(asio::buffer(*data), [&, got, data](boost::system::error_code e,
                                                                                  std::size_t m) {
                    const bool here = second.get_executor().running_in_this_thread();
                    heard.set_value(e ? "failed" : got + std::string(data->data(), m) + (here ? "" : " elsewhere"));
                });
            });
        });
    });
    auto result = heard.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), "onetwo");

    std::promise<bool> answered;
    const std::string answer = "answered from the second thread";
    asio::post(second, [&] {
        asio::async_write(pair.server(), asio::buffer(answer),
                          [&](boost::system::error_code ec, std::size_t) { answered.set_value(!ec); });
    });
    EXPECT_EQ(pair.ClientRead(), answer);
    auto written = answered.get_future();
    ASSERT_EQ(written.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(written.get());

    firstWork.reset();
    secondWork.reset();
    first.stop();
    second.stop();
    firstThread.join();
    secondThread.join();
}

} // namespace
} // namespace Zor::Backend::Service
