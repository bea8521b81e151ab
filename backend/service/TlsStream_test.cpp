#include "backend/service/TlsStream.h"

#include "backend/service/testing/DriveContexts.h"
#include "engine/testing/TestCertificates.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Zor::Backend::Service {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

bool Drive(std::initializer_list<asio::io_context*> contexts, const std::function<bool()>& done)
{
    return Testing::DriveContexts(contexts, done);
}

std::string Pattern(std::size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += std::to_string(i) + ",";
    }
    text.resize(size);
    return text;
}

// A server-side TlsStream and an Asio TLS client over 127.0.0.1, handshaken, both driven from the test's thread.
class TlsPair : public ::testing::Test {
protected:
    TlsPair()
    {
        serverTls_.use_certificate_chain(asio::buffer(certificates_.serverCertificatePem()));
        serverTls_.use_private_key(asio::buffer(certificates_.serverKeyPem()), asio::ssl::context::pem);
        clientTls_.set_verify_mode(asio::ssl::verify_none);
        tcp::acceptor acceptor(serverIo_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        client_.next_layer().connect(acceptor.local_endpoint());
        server_.emplace(TcpStream(acceptor.accept()), serverTls_.native_handle());
        server_->Tcp().socket().set_option(tcp::no_delay(true));  // as the listener sets it
        client_.next_layer().set_option(tcp::no_delay(true));
        bool serverDone = false, clientDone = false;
        server_->async_handshake(asio::ssl::stream_base::server, [&](error_code ec) {
            EXPECT_FALSE(ec) << ec.message();
            serverDone = true;
        });
        client_.async_handshake(asio::ssl::stream_base::client, [&](error_code ec) {
            EXPECT_FALSE(ec) << ec.message();
            clientDone = true;
        });
        EXPECT_TRUE(Drive({&serverIo_, &clientIo_}, [&] { return serverDone && clientDone; }));
    }

    // The server's next read (one read of up to `most` bytes): its error and bytes.
    std::pair<error_code, std::string> ServerRead(std::size_t most = 65536)
    {
        auto data = std::make_shared<std::array<char, 65536>>();
        std::optional<std::pair<error_code, std::string>> got;
        server_->async_read_some(asio::buffer(data->data(), most), [&, data](error_code ec, std::size_t n) {
            got.emplace(ec, std::string(data->data(), n));
        });
        EXPECT_TRUE(Drive({&serverIo_, &clientIo_}, [&] { return got.has_value(); }));
        return got.value_or(std::make_pair(error_code(asio::error::timed_out), std::string()));
    }
    // The client reads `size` bytes while the server writes `buffers` whole; the server write's error.
    template <class Buffers>
    error_code Exchange(const Buffers& buffers, std::size_t size, std::string& received)
    {
        received.assign(size, '\0');
        std::optional<error_code> wrote, read;
        asio::async_write(*server_, buffers, [&](error_code ec, std::size_t) { wrote = ec; });
        asio::async_read(client_, asio::buffer(received), [&](error_code ec, std::size_t) { read = ec; });
        EXPECT_TRUE(Drive({&serverIo_, &clientIo_}, [&] { return wrote && read; }));
        EXPECT_FALSE(read.value_or(asio::error::timed_out));
        return wrote.value_or(asio::error::timed_out);
    }
    void ClientWrite(const std::string& text)
    {
        std::optional<error_code> done;
        asio::async_write(client_, asio::buffer(text), [&](error_code ec, std::size_t) { done = ec; });
        ASSERT_TRUE(Drive({&clientIo_}, [&] { return done.has_value(); }));
        ASSERT_FALSE(*done) << done->message();
    }

    engine::testing::TestCertificates certificates_;
    asio::ssl::context serverTls_{asio::ssl::context::tls_server};
    asio::ssl::context clientTls_{asio::ssl::context::tls_client};
    asio::io_context serverIo_, clientIo_;
    asio::ssl::stream<tcp::socket> client_{clientIo_, clientTls_};
    std::optional<TlsStream> server_;
};

TEST_F(TlsPair, LargeAndGatheredWritesArriveWholeThroughFullSocketBuffers)
{
    // Small socket buffers: a write fills them many times over and goes on as the client reads.
    error_code ignored;
    server_->Tcp().socket().set_option(asio::socket_base::send_buffer_size(65536), ignored);
    client_.next_layer().set_option(asio::socket_base::receive_buffer_size(65536), ignored);

    const std::string large = Pattern(3'000'000);
    std::string received;
    EXPECT_FALSE(Exchange(asio::buffer(large), large.size(), received));
    EXPECT_TRUE(received == large);

    // Several buffers (a frame's header and payload) over one record's size: all of them, in order.
    const std::string header = "head:", payload = Pattern(40'000), tail = ":tail";
    const std::array<asio::const_buffer, 3> pieces{asio::buffer(header), asio::buffer(payload), asio::buffer(tail)};
    EXPECT_FALSE(Exchange(pieces, header.size() + payload.size() + tail.size(), received));
    EXPECT_EQ(received, header + payload + tail);
}

TEST_F(TlsPair, ReadsTakeEveryRecordTheSocketHoldsAndAnswerAKeyUpdateFromTheReadSide)
{
    // Records written one by one come out in order, however the reads cut them.
    std::string sent;
    for (int i = 0; i < 20; ++i) {
        const std::string piece = Pattern(100 + 997 * i);
        ClientWrite(piece);
        sent += piece;
    }
    std::string received;
    while (received.size() < sent.size()) {
        const auto [ec, piece] = ServerRead();
        ASSERT_FALSE(ec) << ec.message();
        received += piece;
    }
    EXPECT_TRUE(received == sent);

    // The client asks for new keys both ways: the server learns it while reading and sends its own before its
    // next bytes; both sides go on with the new keys.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(SSL_key_update(client_.native_handle(), SSL_KEY_UPDATE_REQUESTED), 1);
        ClientWrite("ping " + std::to_string(round));
        const auto [ec, piece] = ServerRead();
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_EQ(piece, "ping " + std::to_string(round));
        const std::string answer = "pong " + std::to_string(round);
        EXPECT_FALSE(Exchange(asio::buffer(answer), answer.size(), received));
        EXPECT_EQ(received, answer);
    }
}

TEST_F(TlsPair, APeerGoneMidRecordEndsTheReadWithTruncationAndLaterWritesFail)
{
    // A record's header and part of its body, then the connection ends.
    const std::string partial = std::string("\x17\x03\x03\x01\x00", 5) + std::string(40, 'x');
    asio::write(client_.next_layer(), asio::buffer(partial));
    client_.next_layer().shutdown(tcp::socket::shutdown_both);
    const auto [ec, piece] = ServerRead();
    EXPECT_EQ(ec, asio::ssl::error::stream_truncated) << ec.message();
    EXPECT_TRUE(piece.empty());
    client_.next_layer().close();

    // Whatever is written now fails with an error (the peer is gone), and nothing else happens.
    const std::string large = Pattern(2'000'000);
    std::optional<error_code> wrote;
    asio::async_write(*server_, asio::buffer(large), [&](error_code e, std::size_t) { wrote = e; });
    ASSERT_TRUE(Drive({&serverIo_}, [&] { return wrote.has_value(); }));
    EXPECT_TRUE(*wrote);
}

TEST_F(TlsPair, APeerResetDuringALargeWriteFailsTheWrite)
{
    error_code ignored;
    server_->Tcp().socket().set_option(asio::socket_base::send_buffer_size(65536), ignored);
    client_.next_layer().set_option(asio::socket_base::receive_buffer_size(65536), ignored);
    const std::string large = Pattern(4'000'000);
    std::optional<error_code> wrote;
    asio::async_write(*server_, asio::buffer(large), [&](error_code e, std::size_t) { wrote = e; });
    serverIo_.restart();
    serverIo_.poll();  // the write fills the buffers and waits
    ASSERT_FALSE(wrote.has_value());
    client_.next_layer().set_option(asio::socket_base::linger(true, 0));
    client_.next_layer().close();  // a reset
    ASSERT_TRUE(Drive({&serverIo_}, [&] { return wrote.has_value(); }));
    EXPECT_TRUE(*wrote == asio::error::connection_reset || *wrote == asio::error::broken_pipe) << wrote->message();
}

TEST_F(TlsPair, CloseNotifyEndsReadsWithEofAndTheShutdownCompletesBothWays)
{
    std::optional<error_code> clientShut;
    client_.async_shutdown([&](error_code ec) { clientShut = ec; });
    const auto [ec, piece] = ServerRead();
    EXPECT_EQ(ec, asio::error::eof) << ec.message();
    std::optional<error_code> serverShut;
    server_->async_shutdown([&](error_code e) { serverShut = e; });
    ASSERT_TRUE(Drive({&serverIo_, &clientIo_}, [&] { return serverShut && clientShut; }));
    EXPECT_FALSE(*serverShut) << serverShut->message();
    EXPECT_FALSE(*clientShut) << clientShut->message();
}

TEST_F(TlsPair, AShutdownStartedWhileAReadWaitsGoesOnFromTheSameReceive)
{
    // A read waits for bytes; the shutdown, wanting the peer's close_notify too, waits behind that receive. The
    // peer's answer ends the read with eof and completes the shutdown.
    auto data = std::make_shared<std::array<char, 256>>();
    std::optional<error_code> read, serverShut, clientShut;
    server_->async_read_some(asio::buffer(*data), [&, data](error_code ec, std::size_t) { read = ec; });
    server_->async_shutdown([&](error_code ec) { serverShut = ec; });
    ASSERT_TRUE(Drive({&serverIo_}, [] { return true; }));
    EXPECT_FALSE(read.has_value());
    client_.async_shutdown([&](error_code ec) { clientShut = ec; });
    ASSERT_TRUE(Drive({&serverIo_, &clientIo_}, [&] { return read && serverShut && clientShut; }));
    EXPECT_EQ(*read, asio::error::eof) << read->message();
    EXPECT_FALSE(*serverShut) << serverShut->message();
    EXPECT_FALSE(*clientShut) << clientShut->message();
}

TEST_F(TlsPair, AWaitPastItsDeadlineTimesOutAndClosesTheSocket)
{
    server_->Tcp().expires_at(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const auto [ec, piece] = ServerRead();
    EXPECT_EQ(ec, boost::beast::error::timeout) << ec.message();
    EXPECT_FALSE(server_->Tcp().socket().is_open());
    // And so does every operation after it.
    EXPECT_EQ(ServerRead().first, boost::beast::error::timeout);
}

TEST_F(TlsPair, ASessionHandedToAnotherStreamGoesOnAndTheOldStreamFails)
{
    // Two records; the first is read whole, the second waits in the session (read ahead with the first) or in
    // the socket.
    ClientWrite(Pattern(300));
    ClientWrite(Pattern(500));
    auto [ec, first] = ServerRead(300);
    ASSERT_FALSE(ec);
    EXPECT_FALSE(server_->HoldsUnreadRecord());

    auto& socket = server_->Tcp().socket();
    const auto protocol = socket.local_endpoint().protocol();
    const auto handle = socket.release();
    asio::io_context other;
    TlsStream moved(TcpStream(TcpStream::socket_type(other, protocol, handle)), *server_);
    // The old stream, left without a session, fails at once.
    EXPECT_NE(ServerRead().first, error_code());

    std::string received = first;
    while (received.size() < 800) {
        auto data = std::make_shared<std::array<char, 4096>>();
        std::optional<error_code> done;
        moved.async_read_some(asio::buffer(*data), [&, data](error_code e, std::size_t n) {
            done = e;
            received.append(data->data(), n);
        });
        ASSERT_TRUE(Drive({&other}, [&] { return done.has_value(); }));
        ASSERT_FALSE(*done) << done->message();
    }
    EXPECT_EQ(received, Pattern(300) + Pattern(500));
}

} // namespace
} // namespace Zor::Backend::Service

namespace Zor::Backend::Service {
namespace {

// A client-side TlsStream (as the relay's load generator drives one) that checks the server's certificate against
// its chain and the address it connects to, against an Asio TLS server; both driven from the test's thread.
class TlsClient : public ::testing::Test {
protected:
    TlsClient()
    {
        serverTls_.use_certificate_chain(asio::buffer(certificates_.serverCertificatePem()));
        serverTls_.use_private_key(asio::buffer(certificates_.serverKeyPem()), asio::ssl::context::pem);
        clientTls_.set_verify_mode(asio::ssl::verify_peer);
        clientTls_.add_certificate_authority(asio::buffer(certificates_.caCertificatePem()));
    }

    // Connects and handshakes with the certificate expected to name `address`; the client handshake's error.
    error_code Connect(const char* address)
    {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(clientTls_.native_handle()), address);
        tcp::acceptor acceptor(serverIo_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        TcpStream tcp(clientIo_);
        tcp.socket().connect(acceptor.local_endpoint());
        tcp.socket().set_option(tcp::no_delay(true));
        server_.emplace(acceptor.accept(), serverTls_);
        client_.emplace(std::move(tcp), clientTls_.native_handle());
        std::optional<error_code> serverDone, clientDone;
        server_->async_handshake(asio::ssl::stream_base::server, [&](error_code ec) { serverDone = ec; });
        client_->async_handshake(asio::ssl::stream_base::client, [&](error_code ec) { clientDone = ec; });
        EXPECT_TRUE(Drive({&serverIo_, &clientIo_}, [&] { return clientDone && (serverDone || *clientDone); }));
        return clientDone.value_or(asio::error::timed_out);
    }

    engine::testing::TestCertificates certificates_;
    asio::ssl::context serverTls_{asio::ssl::context::tls_server};
    asio::ssl::context clientTls_{asio::ssl::context::tls_client};
    asio::io_context serverIo_, clientIo_;
    std::optional<asio::ssl::stream<tcp::socket>> server_;
    std::optional<TlsStream> client_;
};

TEST_F(TlsClient, ACertificateForAnotherAddressFailsTheHandshake)
{
    const error_code refused = Connect("127.0.0.2");
    EXPECT_EQ(&refused.category(), &asio::error::get_ssl_category());
    EXPECT_EQ(ERR_GET_REASON(static_cast<unsigned long>(refused.value())), SSL_R_CERTIFICATE_VERIFY_FAILED)
        << refused.message();
}

TEST_F(TlsClient, RandomExchangesBothWaysArriveAsSentOverAVerifiedSession)
{
    const error_code connected = Connect("127.0.0.1");
    ASSERT_FALSE(connected) << connected.message();
    std::mt19937 random(20261228);
    for (int round = 0; round < 300; ++round) {
        // Writes of a few bytes to several records, one buffer or gathered, in either direction or both at once.
        const auto sizeOf = [&] {
            return std::uniform_int_distribution<std::size_t>(1, random() % 8 == 0 ? 70'000 : 600)(random);
        };
        const int way = static_cast<int>(random() % 3);
        std::optional<error_code> wrote, read, serverWrote, serverRead;
        std::string up, down, upGot, downGot;
        if (way != 1) {
            up = Pattern(sizeOf());
            const std::size_t cut = random() % up.size();
            const std::array<asio::const_buffer, 2> pieces{asio::buffer(up.data(), cut),
                                                           asio::buffer(up.data() + cut, up.size() - cut)};
            asio::async_write(*client_, pieces, [&](error_code ec, std::size_t) { wrote = ec; });
            upGot.assign(up.size(), '\0');
            asio::async_read(*server_, asio::buffer(upGot), [&](error_code ec, std::size_t) { serverRead = ec; });
        }
        if (way != 0) {
            down = Pattern(sizeOf());
            asio::async_write(*server_, asio::buffer(down), [&](error_code ec, std::size_t) { serverWrote = ec; });
            downGot.assign(down.size(), '\0');
            asio::async_read(*client_, asio::buffer(downGot), [&](error_code ec, std::size_t) { read = ec; });
        }
        ASSERT_TRUE(Drive({&serverIo_, &clientIo_}, [&] {
            return (way == 1 || (wrote && serverRead)) && (way == 0 || (serverWrote && read));
        })) << "round " << round;
        EXPECT_FALSE(wrote.value_or(error_code()) || serverRead.value_or(error_code()) ||
                     serverWrote.value_or(error_code()) || read.value_or(error_code()))
            << "round " << round;
        ASSERT_EQ(upGot, up) << "round " << round;
        ASSERT_EQ(downGot, down) << "round " << round;
    }
}

} // namespace
} // namespace Zor::Backend::Service
