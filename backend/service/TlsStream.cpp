#include "backend/service/TlsStream.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>

#include <openssl/bio.h>
#include <openssl/err.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Zor::Backend::Service {

namespace asio = boost::asio;
using boost::system::error_code;

// The session's BIO: a plain send on the stream's socket, read at each call (a closed socket fails it, so a session
// never writes to a descriptor that another connection has been given since); reads take the received bytes.
struct TlsStream::Bio {
    static BIO_METHOD* Method()
    {
        static BIO_METHOD* const method = [] {
            BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tcp stream socket");
            if (m == nullptr || !BIO_meth_set_write_ex(m, &Write) || !BIO_meth_set_read_ex(m, &Read) ||
                !BIO_meth_set_ctrl(m, &Control) || !BIO_meth_set_create(m, &Create)) {
                throw std::runtime_error("cannot set up the TLS socket layer");
            }
            return m;
        }();
        return method;
    }

    static TlsStream& Owner(BIO* bio) { return *static_cast<TlsStream*>(BIO_get_data(bio)); }
    static int Descriptor(TlsStream& owner)
    {
        auto& socket = owner.tcp_.socket();
        return socket.is_open() ? socket.native_handle() : -1;
    }

    static int Create(BIO* bio)
    {
        BIO_set_init(bio, 1);
        return 1;
    }

    static int Write(BIO* bio, const char* data, std::size_t size, std::size_t* written)
    {
        BIO_clear_retry_flags(bio);
        TlsStream& owner = Owner(bio);
        const int fd = Descriptor(owner);
        if (fd < 0) {
            owner.socketError_ = EBADF;
            return 0;
        }
        for (;;) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent >= 0) {
                *written = static_cast<std::size_t>(sent);
                return 1;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                BIO_set_retry_write(bio);
            } else {
                owner.socketError_ = errno;
            }
            return 0;
        }
    }

    // From what the stream received; nothing there: retry (the stream receives more), or the connection's end.
    static int Read(BIO* bio, char* data, std::size_t size, std::size_t* read)
    {
        BIO_clear_retry_flags(bio);
        TlsStream& owner = Owner(bio);
        if (owner.InboxHolds()) {
            const std::size_t n = std::min(size, owner.inboxEnd_ - owner.inboxBegin_);
            std::memcpy(data, owner.inbox_.get() + owner.inboxBegin_, n);
            owner.inboxBegin_ += n;
            *read = n;
            return 1;
        }
        *read = 0;
        if (!owner.eof_) {
            BIO_set_retry_read(bio);
        }
        return 0;
    }

    static long Control(BIO* bio, int command, long, void*)
    {
        switch (command) {
        case BIO_CTRL_FLUSH:
        case BIO_CTRL_DUP:
            return 1;
        case BIO_CTRL_EOF:
            return Owner(bio).eof_ ? 1 : 0;
        default:
            return 0;
        }
    }
};

TlsStream::TlsStream(TcpStream tcp, SSL_CTX* context) : tcp_(std::move(tcp)), session_(SSL_new(context))
{
    BIO* bio = session_ ? BIO_new(Bio::Method()) : nullptr;
    if (bio == nullptr) {
        throw std::runtime_error("cannot start a TLS session");
    }
    BIO_set_data(bio, this);
    SSL_set_bio(session_.get(), bio, bio);
    // A write may end after a whole record (the caller goes on from there) and may be retried from another
    // address; reads take what the socket holds at once (several records in one call).
    SSL_set_mode(session_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_read_ahead(session_.get(), 1);
    error_code ignored;
    tcp_.socket().non_blocking(true, ignored);
}

TlsStream::TlsStream(TcpStream tcp, TlsStream& from)
    : tcp_(std::move(tcp)),
      session_(std::move(from.session_)),
      inbox_(std::move(from.inbox_)),
      inboxBegin_(std::exchange(from.inboxBegin_, 0)),
      inboxEnd_(std::exchange(from.inboxEnd_, 0)),
      eof_(from.eof_)
{
    if (session_) {
        BIO_set_data(SSL_get_rbio(session_.get()), this);
    }
    error_code ignored;
    tcp_.socket().non_blocking(true, ignored);
}

TlsStream::~TlsStream() = default;

bool TlsStream::HoldsUnreadRecord() const { return session_ && SSL_pending(session_.get()) > 0; }

bool TlsStream::Usable(error_code& ec)
{
    if (timedOut_) {
        ec = boost::beast::error::timeout;
        return false;
    }
    if (!session_ || !tcp_.socket().is_open()) {
        ec = asio::error::bad_descriptor;
        return false;
    }
    ERR_clear_error();
    socketError_ = 0;
    return true;
}

TlsStream::Want TlsStream::Settle(int result, error_code& ec)
{
    if (result > 0) {
        ec = {};
        return Want::Nothing;
    }
    const int error = SSL_get_error(session_.get(), result);
    if (error == SSL_ERROR_WANT_READ) {
        return Want::Read;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        return Want::Write;
    }
    const unsigned long code = ERR_peek_error();
    if (error == SSL_ERROR_ZERO_RETURN) {
        ec = asio::error::eof;
    } else if (socketError_ != 0) {
        ec = error_code(socketError_, boost::system::system_category());
    } else if ((error == SSL_ERROR_SSL && ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING) ||
               (error == SSL_ERROR_SYSCALL && code == 0)) {
        ec = asio::ssl::error::stream_truncated;
    } else if (code != 0) {
        ec = error_code(static_cast<int>(code), asio::error::get_ssl_category());
    } else {
        ec = asio::ssl::error::unexpected_result;
    }
    ERR_clear_error();
    socketError_ = 0;
    return Want::Nothing;
}

TlsStream::Want TlsStream::HandshakeStep(asio::ssl::stream_base::handshake_type role, error_code& ec)
{
    if (!Usable(ec)) {
        return Want::Nothing;
    }
    SSL* session = session_.get();
    if (SSL_in_before(session)) {
        if (role == asio::ssl::stream_base::server) {
            SSL_set_accept_state(session);
        } else {
            SSL_set_connect_state(session);
        }
    }
    return Settle(SSL_do_handshake(session), ec);
}

TlsStream::Want TlsStream::ReadStep(asio::mutable_buffer into, std::size_t& n, error_code& ec)
{
    n = 0;
    if (into.size() == 0) {
        ec = {};
        return Want::Nothing;
    }
    if (!Usable(ec)) {
        return Want::Nothing;
    }
    SSL* session = session_.get();
    char* data = static_cast<char*>(into.data());
    std::size_t got = 0;
    const Want want = Settle(SSL_read_ex(session, data, into.size(), &got), ec);
    if (want != Want::Nothing || ec) {
        return want;
    }
    n = got;
    // More records the socket handed over already fill the rest without another call to the socket.
    while (n < into.size() && (SSL_has_pending(session) || InboxHolds())) {
        if (!SSL_read_ex(session, data + n, into.size() - n, &got)) {
            ERR_clear_error();  // seen again by the next read
            socketError_ = 0;
            break;
        }
        n += got;
    }
    return Want::Nothing;
}

TlsStream::Want TlsStream::WriteStep(asio::const_buffer from, std::size_t& n, error_code& ec)
{
    if (n >= from.size()) {
        ec = {};
        return Want::Nothing;
    }
    if (!Usable(ec)) {
        return Want::Nothing;
    }
    // Record after record until all is written: a record the socket took in part is finished first, from the same
    // bytes, on the next step.
    const char* data = static_cast<const char*>(from.data());
    while (n < from.size()) {
        std::size_t wrote = 0;
        const Want want = Settle(SSL_write_ex(session_.get(), data + n, from.size() - n, &wrote), ec);
        if (want != Want::Nothing || ec) {
            return want;
        }
        n += wrote;
    }
    return Want::Nothing;
}

TlsStream::Want TlsStream::ShutdownStep(error_code& ec)
{
    if (!Usable(ec)) {
        return Want::Nothing;
    }
    SSL* session = session_.get();
    int result = SSL_shutdown(session);
    if (result == 0) {  // ours is sent: now the peer's
        ERR_clear_error();
        result = SSL_shutdown(session);
    }
    if (result == 0) {
        return Want::Read;
    }
    return Settle(result, ec);
}

void TlsStream::ShutdownOnce(error_code& ec)
{
    if (!Usable(ec)) {
        return;
    }
    const int result = SSL_shutdown(session_.get());
    if (result >= 0) {
        ec = {};
        return;
    }
    if (Settle(result, ec) != Want::Nothing) {
        ec = asio::error::would_block;
    }
}

asio::mutable_buffer TlsStream::Inbox()
{
    if (!inbox_) {
        inbox_ = std::make_unique<char[]>(kInboxBytes);
    }
    return asio::buffer(inbox_.get(), kInboxBytes);
}

error_code TlsStream::Received(error_code ec, std::size_t n)
{
    receiving_ = false;
    inboxBegin_ = 0;
    inboxEnd_ = ec ? 0 : n;
    if (ec == asio::error::eof) {
        eof_ = true;  // the session sees the end (after a close_notify or not) when it reads
        ec = {};
    }
    std::vector<std::unique_ptr<Parked>> waiting;
    waiting.swap(parked_);
    for (auto& parked : waiting) {
        parked->Resume();
    }
    return ec;
}

void TlsStream::BeginWait()
{
    ++waits_;
    const Clock::time_point deadline = tcp_.Deadline();
    if (deadline != Clock::time_point::max()) {
        Watch(deadline);
    }
}

error_code TlsStream::EndWait(error_code ec)
{
    --waits_;
    if (timedOut_) {
        return boost::beast::error::timeout;
    }
    return ec;
}

void TlsStream::Watch(Clock::time_point deadline)
{
    if (Clock::now() >= deadline) {
        // Already passed: the wait about to start fails at once.
        timedOut_ = true;
        tcp_.close();
        return;
    }
    if (watched_ <= deadline) {
        return;  // the timer fires first and looks again then
    }
    if (!timer_) {
        timer_.emplace(tcp_.get_executor());
        alive_ = std::make_shared<int>(0);
    }
    timer_->expires_at(deadline);
    watched_ = deadline;
    timer_->async_wait([this, alive = std::weak_ptr<int>(alive_)](error_code ec) {
        if (ec || alive.expired()) {
            return;  // set again (or cancelled), or the stream is gone
        }
        watched_ = Clock::time_point::max();
        OnDeadline();
    });
}

void TlsStream::OnDeadline()
{
    const Clock::time_point deadline = tcp_.Deadline();
    if (waits_ == 0 || deadline == Clock::time_point::max()) {
        return;  // nothing waits on it now: a later wait looks at the deadline it has
    }
    Watch(deadline);  // closes the socket when it has passed, else waits for the new one
}

} // namespace Zor::Backend::Service
