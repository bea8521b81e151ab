/*
 * Runs the voice endpoints end to end against a live test server, with real HTTPS requests and
 * WebRTC peers. The fixture writes the certificate files, starts the server with them and builds
 * the squad through the ordinary API; the tests then post JSON to the voice port and also look at
 * the service's sessions directly through the host. One test follows a whole call from join to
 * leave, one goes through refusals and the log, and one checks when voice starts at all.
 */
#include "backend/service/VoiceRoutes.h"

#include "backend/service/testing/ApiTestHarness.h"
#include "backend/service/testing/HttpClient.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/TestCertificates.h"
#include "voice/service/VoiceService.h"
#include "voice/service/VoiceSession.h"
#include "voice/service/testing/RawVoiceClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::HttpClient;
using Testing::TestPlayer;
using Json = nlohmann::json;

// A test certificate's server files in a private folder, removed with the object.
struct CertificateFiles {
    // Members initialize in this order, before the constructor body: dir must come before cert and
    // key, which are built from it.
    engine::testing::TestCertificates certs;
    std::filesystem::path dir = engine::testing::MakeTempDir("zor-voice-tls");
    std::string cert = (dir / "cert.pem").string();
    std::string key = (dir / "key.pem").string();
    CertificateFiles()
    {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before a server reads them.
        std::ofstream(cert) << certs.serverCertificatePem();
        std::ofstream(key) << certs.serverKeyPem();
    }
    ~CertificateFiles()
    {
        // With an error code remove_all reports a failed removal instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Sends the request as a and accepts it as b. It takes the first entry of b's list, so b must have
// no other request pending. A failed ASSERT here returns only from this helper; the caller goes
// on.
void MakeFriends(ApiTestHarness& api, const TestPlayer& a, const TestPlayer& b)
{
    api.Post("/friends/request", {{"username", b.username}}, a.token);
    const std::string id = api.Get("/friends/requests", b.token).body["requests"][0]["id"];
    ASSERT_EQ(api.Post("/friends/requests/" + id + "/accept", {}, b.token).status, 200);
}

// zor-server with voice on its own HTTPS port, two guests who are friends in one squad and a stranger.
class VoiceRoutesTest : public ::testing::Test {
protected:
    // Static, because it runs in the initializer of api, while the fixture is still being built.
    static ServerOptions WithVoice(const CertificateFiles& files)
    {
        ServerOptions server;
        // Port 0 lets the system pick a free port; requests use the real one from VoicePort().
        server.voicePort = 0;
        server.voiceTlsCertPath = files.cert;
        server.voiceTlsKeyPath = files.key;
        return server;
    }

    // Each step needs the one before: the squad exists before the invite, and the invite's id is
    // read from the mate's own list. The stranger joins nothing, which gives the refusal test its
    // non-member.
    void SetUp() override
    {
        lead = api.NewPlayer("Lead");
        mate = api.NewPlayer("Mate");
        stranger = api.NewPlayer("Stranger");
        MakeFriends(api, lead, mate);
        ASSERT_EQ(api.Post("/squads", {}, lead.token).status, 200);
        ASSERT_EQ(api.Post("/squads/invite", {{"friend_id", mate.userId}}, lead.token).status, 200);
        const std::string invite = api.Get("/squads/invites", mate.token).body["invites"][0]["id"];
        ASSERT_EQ(api.Post("/squads/invites/" + invite + "/accept", {}, mate.token).status, 200);
        squadId = api.Get("/squads/current", lead.token).body["squad"]["id"];
        ASSERT_GE(api.Host().VoicePort(), 1);
    }

    // Every call makes its own client. An empty token leaves out the Authorization header
    // altogether instead of sending an empty bearer.
    HttpClient::Reply Voice(const std::string& path, const std::string& body, const std::string& token)
    {
        HttpClient client("127.0.0.1", api.Host().VoicePort(), HttpClient::Options{true});
        HttpClient::Headers headers{{"Content-Type", "application/json"}};
        if (!token.empty()) {
            headers.emplace_back("Authorization", "Bearer " + token);
        }
        return client.Request("POST", path, body, headers);
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. A reply that isn't
    // JSON parses to a discarded value here rather than throwing.
    Json VoiceJson(const std::string& path, const Json& body, const std::string& token, int status = 200)
    {
        const HttpClient::Reply reply = Voice(path, body.dump(), token);
        EXPECT_EQ(reply.status, status) << path << " " << reply.body;
        EXPECT_NE(reply.Header("Content-Type").find("application/json"), std::string::npos);
        return Json::parse(reply.body, nullptr, false);
    }
    // Waits (bounded, on the wall clock) until the session has an offer out for its next sync.
    bool OfferOut(const std::string& sessionId)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Looked up afresh on each pass, so a session that isn't there counts as not ready and
            // the wait goes on to its deadline.
            const auto session = api.Host().Voice()->Find(sessionId);
            if (session && session->PendingOffer()) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // Declared before api, so the files are written before the server starts and removed only
    // after it is destroyed.
    CertificateFiles files;
    ApiTestHarness api{ServiceSettings{}, WithVoice(files)};
    TestPlayer lead, mate, stranger;
    std::string squadId;
};

TEST_F(VoiceRoutesTest, SquadMembersJoinSyncRenegotiateAndLeaveOverHttps)
{
    using Voice::Service::Testing::RawVoiceClient;
    RawVoiceClient a = RawVoiceClient::Make();
    const Json joinedA = VoiceJson("/join", {{"squadId", squadId}, {"sdp", a.offer}}, lead.token);
    ASSERT_TRUE(joinedA.value("ok", false)) << joinedA.dump();
    const std::string sessionA = joinedA["sessionId"];
    EXPECT_EQ(joinedA["sdpType"], "answer");
    // The candidates must already be in the answer: nothing later in this exchange passes them
    // separately.
    EXPECT_NE(joinedA.value("sdp", "").find("a=candidate:"), std::string::npos);
    namespace gst = engine::gst;
    using Voice::Service::Testing::AwaitSdp;
    // The peer has to take the answer to its own offer first; only then can it accept the server's
    // offer further down.
    const auto applied = AwaitSdp(
        [&](gst::SdpDone d) { a.peer->SetRemoteDescription(gst::SdpKind::Answer, joinedA.value("sdp", ""), d); });
    ASSERT_TRUE(applied.first) << applied.second;

    RawVoiceClient b = RawVoiceClient::Make();
    const Json joinedB = VoiceJson("/join", {{"squadId", squadId}, {"sdp", b.offer}}, mate.token);
    ASSERT_TRUE(joinedB.value("ok", false)) << joinedB.dump();

    // The lead's session now carries the mate on a transceiver of its own: its next sync has the offer.
    ASSERT_TRUE(OfferOut(sessionA));
    // The wait above matters: a sync with no offer out reports changed as false, as the one after
    // the renegotiation does.
    const Json sync = VoiceJson("/sync", {{"squadId", squadId}, {"sessionId", sessionA}}, lead.token);
    ASSERT_TRUE(sync.value("changed", false)) << sync.dump();
    const std::string offer = sync["sdp"];
    EXPECT_NE(offer.find("a=sendonly"), std::string::npos) << "the mate's voice comes on a send-only line";

    // The order is fixed by WebRTC: apply the remote offer, create an answer, set it as the local
    // description. Each result holds success first, then the SDP or the error text.
    const auto remote = AwaitSdp([&](gst::SdpDone d) { a.peer->SetRemoteDescription(gst::SdpKind::Offer, offer, d); });
    ASSERT_TRUE(remote.first) << remote.second;
    const auto answer = AwaitSdp([&](gst::SdpDone d) { a.peer->CreateAnswer(d); });
    ASSERT_TRUE(answer.first) << answer.second;
    const auto local = AwaitSdp(
        [&](gst::SdpDone d) { a.peer->SetLocalDescription(gst::SdpKind::Answer, answer.second, d); });
    ASSERT_TRUE(local.first) << local.second;
    // Sends the text that came back from SetLocalDescription, not the one CreateAnswer gave.
    const Json renegotiated =
        VoiceJson("/renegotiate", {{"squadId", squadId}, {"sessionId", sessionA}, {"sdp", local.second}}, lead.token);
    EXPECT_TRUE(renegotiated.value("ok", false)) << renegotiated.dump();
    // The default is true, so a reply without the field fails the check as well.
    EXPECT_FALSE(VoiceJson("/sync", {{"squadId", squadId}, {"sessionId", sessionA}}, lead.token).value("changed", true))
        << "the offer was answered";

    // The lead leaves: its session ends and the mate's session renegotiates.
    const std::string sessionB = joinedB["sessionId"];
    ASSERT_TRUE(OfferOut(sessionB));
    EXPECT_TRUE(VoiceJson("/leave", {{"squadId", squadId}, {"sessionId", sessionA}}, lead.token).value("ok", false));
    // The lead is still signed in and in the squad, so the 404 comes from the ended session alone.
    EXPECT_EQ(VoiceJson("/sync", {{"squadId", squadId}, {"sessionId", sessionA}}, lead.token, 404)["error"],
              "Unknown voice session.");
    EXPECT_EQ(api.Host().Voice()->SessionsOf(squadId), std::vector<std::string>{sessionB});
}

TEST_F(VoiceRoutesTest, RefusalsComeAsJsonWithAnErrorAndNoSecretInTheLog)
{
    // A genuine offer, so the token and membership cases are not refused for bad SDP. Only its
    // text is kept; the peer goes away at once.
    const std::string offer = Voice::Service::Testing::RawVoiceClient::Make().offer;
    // Each row differs from a good join in one respect. The large body is 64 * 1024 + 1 = 65537
    // bytes, one over the limit in its name.
    const struct {
        const char* name;
        std::string path;
        std::string body;
        std::string token;
        int status;
        const char* error;
    } cases[] = {
        {"no token", "/join", Json{{"squadId", squadId}, {"sdp", offer}}.dump(), "", 401, "Sign-in required."},
        {"a forged token", "/join", Json{{"squadId", squadId}, {"sdp", offer}}.dump(), "forged-token", 401,
         "Sign-in required."},
        {"not in the squad", "/join", Json{{"squadId", squadId}, {"sdp", offer}}.dump(), stranger.token, 403,
         "Not a member of this squad."},
        {"malformed JSON", "/join", "{\"squadId\":", lead.token, 400, "Malformed JSON."},
        {"a body over 64 KiB", "/join", std::string(64 * 1024 + 1, ' '), lead.token, 413, "Request body too large."},
        {"an unknown path", "/api/v1/me", "{}", lead.token, 404, "Unknown path."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpClient::Reply reply = Voice(c.path, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        const Json body = Json::parse(reply.body, nullptr, false);
        // Defaults to true, so a refusal that lacks the ok field fails too.
        EXPECT_FALSE(body.value("ok", true));
        EXPECT_EQ(body.value("error", ""), c.error);
    }
    // No refused join may leave a session behind.
    EXPECT_EQ(api.Host().Voice()->SessionCount(), 0u);
    for (const std::string& line : api.Logs()) {
        for (const std::string& secret : {lead.token, stranger.token, std::string("forged-token"), offer}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        // The search for the whole offer would miss one logged in pieces; this catches a single
        // candidate line.
        EXPECT_EQ(line.find("a=candidate"), std::string::npos) << line;
    }
    // Without the TLS option the client speaks plain HTTP to the same port; status 0 means it got
    // no HTTP reply.
    EXPECT_EQ(HttpClient("127.0.0.1", api.Host().VoicePort()).Request("POST", "/join", "{}").status, 0)
        << "voice speaks only https";
}

// Stands outside the fixture, whose server always has a certificate.
TEST(VoiceRoutesStartTest, VoiceWithoutACertificateDoesNotStart)
{
    ServerOptions server;
    // Setting the port asks for voice while the certificate paths stay at their defaults, so the
    // harness constructor throws.
    server.voicePort = 0;
    EXPECT_THROW(ApiTestHarness(ServiceSettings{}, server), std::runtime_error);

    // Off unless asked for: the API alone serves no voice.
    ApiTestHarness plain;
    // Voice that is off shows as port -1 and a null service, so code using Host().Voice() must
    // allow for null.
    EXPECT_EQ(plain.Host().VoicePort(), -1);
    EXPECT_EQ(plain.Host().Voice(), nullptr);
}

} // namespace
} // namespace Zor::Backend::Service
