/*
 * Drives the hosted auth, table and function routes with whole requests and checks status, error
 * code and, for several refusals, that the stored data stayed the same. A typical test signs an
 * account up, then feeds its access token, refresh token and user id into later requests, so the
 * order of steps inside a test matters: a refresh, a reuse or a logout changes what the earlier
 * tokens can still do. Some checks read the database or the log lines directly, because a reply
 * alone can't show that rows are gone or that a value stayed out of the log.
 */
#include "backend/service/HostedApi.h"

#include "backend/service/testing/HostedFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {
namespace {

using Testing::Account;
using Testing::HttpClient;
using Testing::kCallback;
using Testing::kChallenge;
using Testing::kKey;
using Testing::kVerifier;

// Runs on the fixture's own settings, under which no test identity is configured, so a valid
// authorize request ends in a redirect carrying provider_unavailable. HostedIdentityTest below
// changes that.
class HostedApiTest : public Testing::HostedFixture {};

// Follows one account from sign-up to a second sign-in, then checks that a wrong password and an
// unknown address can't be told apart, and last which sign-up inputs are refused.
TEST_F(HostedApiTest, SignUpMakesAPlayerAndEitherWrongCredentialGetsOneReply)
{
    // The spaces and capitals are deliberate: the address is stored trimmed and in lower case,
    // which the user reply below confirms, and a later sign-in with other capitals must still find
    // it.
    const Account ana = SignUp("  Ana@Example.org ");
    EXPECT_EQ(ana.access.size(), 64u);
    EXPECT_FALSE(ana.refresh.empty());
    ASSERT_FALSE(ana.id.empty());
    // The hosted access token is an ordinary game token.
    const auto me = Game("GET", "/me", ana.access);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["user"]["id"], ana.id);
    EXPECT_EQ(me.body["user"]["display_name"], "Player");
    EXPECT_EQ(me.body["user"]["character_id"], "soldier_01");
    const std::string username = me.body["user"]["username"];
    // The name is generated at sign-up, so just its shape can be checked: three fixed characters
    // and eight more make the eleven expected here.
    EXPECT_EQ(username.rfind("QAM", 0), 0u) << username;
    EXPECT_EQ(username.size(), 11u);
    EXPECT_EQ(Json(Call("GET", "/auth/v1/user", "", "", ana.access))["email"], "ana@example.org");

    const auto signIn = Call("POST", "/auth/v1/token", "grant_type=password",
                             R"({"email":"ANA@example.org","password":"secret1"})");
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    EXPECT_EQ(Json(signIn)["user"]["id"], ana.id);
    // Each sign-in opens its own session with its own tokens, so the token from sign-up is not
    // handed out again.
    EXPECT_NE(Json(signIn)["access_token"], ana.access);

    const auto wrongPassword = Call("POST", "/auth/v1/token", "grant_type=password",
                                    R"({"email":"ana@example.org","password":"secret2"})");
    const auto unknownEmail = Call("POST", "/auth/v1/token", "grant_type=password",
                                   R"({"email":"bob@example.org","password":"secret1"})");
    EXPECT_EQ(wrongPassword.status, 400);
    // The whole bodies are compared, not just the codes, since a difference in the message would
    // already tell a caller which addresses have an account.
    EXPECT_EQ(wrongPassword.body, unknownEmail.body) << "one reply for either";
    EXPECT_EQ(Json(wrongPassword)["code"], "invalid_credentials");
    EXPECT_EQ(wrongPassword.body.find("secret2"), std::string::npos);

    struct Case {
        std::string body;
        int status;
        std::string code;
    };
    // Each row has one thing wrong. "other1" is long enough, so that row gets past the password
    // rule and reaches the duplicate check; "12345" is one character short of six; "a b" fails on
    // the space inside the address; "role" is refused as a name the sign-up body doesn't take.
    for (const Case& c : {Case{R"({"email":"ana@example.org","password":"other1"})", 422, "user_already_exists"},
                          Case{R"({"email":"new@example.org","password":"12345"})", 422, "weak_password"},
                          Case{R"({"email":"not-an-email","password":"123456"})", 400, "validation_failed"},
                          Case{R"({"email":"a b@example.org","password":"123456"})", 400, "validation_failed"},
                          Case{R"({"email":"c@example.org","password":"123456","role":"admin"})", 400,
                               "unknown_field"}}) {
        const auto reply = Call("POST", "/auth/v1/signup", "", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(Json(reply)["code"], c.code) << c.body;
    }
    // The other side of the "12345" row: six characters is the lowest length accepted, so the
    // limit is inclusive.
    EXPECT_EQ(SignUp("six@example.org", "123456").id.empty(), false) << "six characters are enough";
}

// Walks one sign-in through a rotation and then presents the spent refresh token again. The steps
// can't be reordered, since the second use of the first token is what ends the session.
TEST_F(HostedApiTest, RefreshRotatesAndAReusedTokenEndsTheSignIn)
{
    const Account first = SignUp("ana@example.org");
    const auto refresh = [&](const std::string& token) {
        return Call("POST", "/auth/v1/token", "grant_type=refresh_token",
                    nlohmann::json{{"refresh_token", token}}.dump());
    };
    const auto rotated = refresh(first.refresh);
    ASSERT_EQ(rotated.status, 200) << rotated.body;
    const Account second{Json(rotated)["access_token"], Json(rotated)["refresh_token"], Json(rotated)["user"]["id"]};
    EXPECT_EQ(second.id, first.id);
    EXPECT_NE(second.refresh, first.refresh);
    // Rotation deletes the session's access tokens before issuing the new one, so a client must
    // switch to the new pair at once.
    EXPECT_EQ(UserStatus(first.access), 401) << "the old access token went with the rotation";
    EXPECT_EQ(UserStatus(second.access), 200);

    // Another sign-in of the same account is a separate session and survives.
    const auto other = Json(Call("POST", "/auth/v1/token", "grant_type=password",
                                 R"({"email":"ana@example.org","password":"secret1"})"));

    // This token was marked used by the rotation above. Its row is kept for this purpose: a
    // deleted row would give refresh_token_not_found, and the reuse would go unnoticed.
    const auto reused = refresh(first.refresh);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(Json(reused)["code"], "refresh_token_already_used");
    EXPECT_EQ(UserStatus(second.access), 401) << "reuse revokes the sign-in";
    // The second refresh token was never used itself, but its session row is gone, so the lookup
    // that joins the two finds nothing and answers 400.
    EXPECT_EQ(refresh(second.refresh).status, 400);
    // Revocation goes by session id and not by user id, which is why the password sign-in made in
    // between keeps working.
    EXPECT_EQ(UserStatus(other["access_token"]), 200);
    EXPECT_EQ(Json(refresh("no-such-token"))["code"], "refresh_token_not_found");
}

// Logout has to end the access token on both the hosted and the game routes, and also the refresh
// token, which would otherwise bring the session back.
TEST_F(HostedApiTest, SignOutRevokesBothTokens)
{
    const Account ana = SignUp("ana@example.org");
    EXPECT_EQ(Call("POST", "/auth/v1/logout", "", "", ana.access).status, 204);
    EXPECT_EQ(UserStatus(ana.access), 401);
    EXPECT_EQ(Game("GET", "/me", ana.access).status, 401);
    EXPECT_EQ(Call("POST", "/auth/v1/token", "grant_type=refresh_token",
                   nlohmann::json{{"refresh_token", ana.refresh}}.dump())
                  .status,
              400);
    // The bearer is checked before logout runs, so repeating it with the same token gives 401 and
    // not a second 204.
    EXPECT_EQ(Call("POST", "/auth/v1/logout", "", "", ana.access).status, 401) << "a revoked token signs out nothing";
}

// Covers deletion of a user whom other rows still refer to: a squad by its leader, and the e-mail
// account by its user id.
TEST_F(HostedApiTest, DeleteAccountEndsTheGameSessionTooAndTakesMemberlessSquads)
{
    const Account ana = SignUp("ana@example.org");
    // A squad she leads without being its member (the squad table once refused such a deletion).
    const auto squad = Call("POST", "/rest/v1/squads", "", nlohmann::json{{"leader_user_id", ana.id}}.dump(),
                            ana.access, "return=representation");
    ASSERT_EQ(squad.status, 201) << squad.body;
    const auto deleted = Call("POST", "/functions/v1/delete-account", "", "{}", ana.access);
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(Game("GET", "/me", ana.access).status, 401);
    // These rows are read straight from the store, because the account's token no longer works and
    // the routes can't be asked about them.
    EXPECT_TRUE(host_->Db().Query("SELECT 1 FROM users WHERE id = ?", {ana.id}).empty());
    EXPECT_TRUE(host_->Db().Query("SELECT 1 FROM squads WHERE leader_id = ?", {ana.id}).empty());
    EXPECT_TRUE(host_->Db().Query("SELECT 1 FROM email_accounts WHERE user_id = ?", {ana.id}).empty());
    // With the e-mail row gone, this is the unknown-account path of the password grant, so the old
    // and once correct password gets the ordinary 400.
    EXPECT_EQ(Call("POST", "/auth/v1/token", "grant_type=password",
                   R"({"email":"ana@example.org","password":"secret1"})")
                  .status,
              400);
}

// Crosses the two credentials, the publishable key and the bearer token, over the route groups. It
// shows that neither stands in for the other and that authorize works with neither.
TEST_F(HostedApiTest, HeaderMatrix)
{
    const Account ana = SignUp("ana@example.org");
    struct Case {
        const char* name;
        std::string method, path, query, body;
        // When false the request carries "wrong-key" in place of the right key, so those rows test
        // a key that doesn't match and not an absent header.
        bool key;
        std::string token;
        int status;
    };
    // The account with these credentials exists already. The keyless sign-up row would therefore
    // give 422 if the body were looked at first; the expected 401 shows that the key is checked
    // before it.
    const std::string signIn = R"({"email":"ana@example.org","password":"secret1"})";
    // The method is written "s256" here and "S256" in the next test; both spellings must be
    // accepted.
    const std::string authorize =
        std::string("provider=google&redirect_to=com.quorvane.zor%3A%2F%2Fauth-callback&scopes=email%20profile") +
        "&code_challenge=" + kChallenge + "&code_challenge_method=s256";
    // The bad bearer has 64 characters, the length of a real access token, so it is refused as
    // unknown and not for its length. The row for "users" asks for a table that does exist in the
    // store, but that the table routes don't serve, hence 404.
    const std::vector<Case> cases = {
        {"sign-in with the key", "POST", "/auth/v1/token", "grant_type=password", signIn, true, "", 200},
        {"sign-in without the key", "POST", "/auth/v1/token", "grant_type=password", signIn, false, "", 401},
        {"sign-up without the key", "POST", "/auth/v1/signup", "", signIn, false, "", 401},
        {"user without a bearer", "GET", "/auth/v1/user", "", "", true, "", 401},
        {"user with a bad bearer", "GET", "/auth/v1/user", "", "", true, std::string(64, 'a'), 401},
        {"user with key and bearer", "GET", "/auth/v1/user", "", "", true, ana.access, 200},
        {"user with a bearer and no key", "GET", "/auth/v1/user", "", "", false, ana.access, 401},
        {"a table without a bearer", "GET", "/rest/v1/app_runtime_config", "key=eq.match_relay_ws_url", "", true, "",
         401},
        {"a table with key and bearer", "GET", "/rest/v1/app_runtime_config", "key=eq.match_relay_ws_url", "", true,
         ana.access, 200},
        {"a table without the key", "GET", "/rest/v1/app_runtime_config", "", "", false, ana.access, 401},
        {"a function without a bearer", "POST", "/functions/v1/matchmake", "", "{}", true, "", 401},
        {"a function without the key", "POST", "/functions/v1/matchmake", "", "{}", false, ana.access, 401},
        {"the browser's authorize needs no key", "GET", "/auth/v1/authorize", authorize, "", false, "", 302},
        {"an unknown auth path", "POST", "/auth/v1/recover", "", "{}", true, "", 404},
        {"an unknown table", "GET", "/rest/v1/users", "", "", true, ana.access, 404},
        {"a wrong method", "GET", "/auth/v1/token", "grant_type=password", "", true, "", 405},
    };
    for (const auto& c : cases) {
        const auto reply = Call(c.method, c.path, c.query, c.body, c.token, "", c.key ? kKey : "wrong-key");
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // Clients read refusals by these two names, so every status from 400 up in the table must
        // carry both, whichever layer of the service refused.
        if (reply.status >= 400) {
            const auto body = Json(reply);
            EXPECT_TRUE(body.contains("code") && body.contains("message")) << c.name;
        }
    }
    // Compared as a whole array, so an extra row or an extra column would fail as well as a wrong
    // value.
    const auto runtime = Json(Call("GET", "/rest/v1/app_runtime_config", "key=eq.match_relay_ws_url&select=key,value&limit=1",
                                   "", ana.access));
    EXPECT_EQ(runtime, nlohmann::json::parse(R"([{"key":"match_relay_ws_url","value":"wss://relay.example/ws"}])"));
}

// Separates two kinds of failure: a valid request that can't be served goes back to the
// application as a redirect with an error, while an invalid request is answered directly with 400
// and no Location.
TEST_F(HostedApiTest, AuthorizeWithoutAnIdentityProviderRedirectsWithAnError)
{
    // Holds neither the redirect nor the challenge method, so each case below can add, change or
    // leave out these two.
    const std::string base = std::string("provider=google&scopes=email%20profile&code_challenge=") + kChallenge;
    const auto unavailable = Call("GET", "/auth/v1/authorize",
                                  base + "&redirect_to=com.quorvane.zor%3A%2F%2Fauth-callback&code_challenge_method=S256",
                                  "", "", "", "");
    ASSERT_EQ(unavailable.status, 302) << unavailable.body;
    // Matched as a prefix, because the description that follows is escaped text for people and may
    // be reworded without breaking a client.
    EXPECT_EQ(unavailable.location.rfind(std::string(kCallback) + "?error=provider_unavailable&error_description=", 0),
              0u)
        << unavailable.location;

    struct Case {
        const char* name;
        std::string query;
        std::string code;
    };
    const std::string redirect = "&redirect_to=com.quorvane.zor%3A%2F%2Fauth-callback";
    // Each row breaks one parameter and keeps the others valid, so the code names the check that
    // refused it. The challenge "abc" has 3 characters where at least 43 are needed. "prompt" is
    // refused since unknown names are an error and are not skipped.
    const std::vector<Case> cases = {
        {"another redirect", base + "&redirect_to=https%3A%2F%2Fevil.example&code_challenge_method=s256",
         "invalid_redirect"},
        {"no redirect", base + "&code_challenge_method=s256", "invalid_redirect"},
        {"another provider", "provider=github&code_challenge=" + std::string(kChallenge) + redirect +
                                 "&code_challenge_method=s256",
         "invalid_provider"},
        {"the plain method", base + redirect + "&code_challenge_method=plain", "invalid_code_challenge"},
        {"a short challenge", "provider=google&code_challenge=abc" + redirect + "&code_challenge_method=s256",
         "invalid_code_challenge"},
        {"an unknown parameter", base + redirect + "&code_challenge_method=s256&prompt=none", "invalid_query"},
    };
    for (const auto& c : cases) {
        const auto reply = Call("GET", "/auth/v1/authorize", c.query);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_TRUE(reply.location.empty()) << c.name << ": no redirect to where the request asked";
        EXPECT_EQ(Json(reply)["code"], c.code) << c.name;
    }
}

// Configures a test identity, which makes authorize issue real codes and so lets the pkce grant be
// tested without an outside provider.
class HostedIdentityTest : public Testing::HostedFixture {
protected:
    // Builds on the base settings and sets just the identity, so the allowed redirects and the key
    // stay those the shared helpers use.
    ServiceSettings Settings() const override
    {
        ServiceSettings settings = HostedFixture::Settings();
        settings.hosted.testIdentityEmail = "tester@example.org";
        return settings;
    }
    // Runs authorize and returns what follows "?code=" in the redirect. The checks are EXPECT
    // since a fatal ASSERT needs a function returning void; after a failed one, substr throws if
    // the location is shorter than the prefix.
    std::string CodeFor(const std::string& challenge)
    {
        const auto reply = Call("GET", "/auth/v1/authorize",
                                "provider=google&redirect_to=com.quorvane.zor%3A%2F%2Fauth-callback&scopes=email%20"
                                "profile&code_challenge=" +
                                    challenge + "&code_challenge_method=s256");
        EXPECT_EQ(reply.status, 302) << reply.body;
        const std::string prefix = std::string(kCallback) + "?code=";
        EXPECT_EQ(reply.location.rfind(prefix, 0), 0u) << reply.location;
        return reply.location.substr(prefix.size());
    }
    // Leaves the status unchecked, because the tests use it for refused exchanges as well as for
    // good ones.
    HostedReply Exchange(const std::string& code, const std::string& verifier)
    {
        return Call("POST", "/auth/v1/token", "grant_type=pkce",
                    nlohmann::json{{"auth_code", code}, {"code_verifier", verifier}}.dump());
    }
};

// Takes a fresh code for each rule, because any exchange that finds its code uses it up, even when
// it is then refused.
TEST_F(HostedIdentityTest, PkceCodesAreSingleUseBoundToTheChallengeAndShortLived)
{
    const std::string code = CodeFor(kChallenge);
    const auto session = Exchange(code, kVerifier);
    ASSERT_EQ(session.status, 200) << session.body;
    EXPECT_EQ(Json(session)["user"]["email"], "tester@example.org");
    EXPECT_EQ(UserStatus(Json(session)["access_token"]), 200);
    const auto reused = Exchange(code, kVerifier);
    EXPECT_EQ(reused.status, 404) << "used once";
    EXPECT_EQ(Json(reused)["code"], "flow_state_not_found");

    const std::string wrong = CodeFor(kChallenge);
    // Forty-three letters is the shortest verifier the format allows, so this one gets past the
    // format check and fails on the hash comparison.
    EXPECT_EQ(Json(Exchange(wrong, std::string(43, 'A')))["code"], "bad_code_verifier");
    // The right verifier comes too late here: the refused attempt above has deleted the code. This
    // fails if that deletion is ever rolled back together with the refusal.
    EXPECT_EQ(Exchange(wrong, kVerifier).status, 404) << "a failed exchange uses the code up too";

    const std::string late = CodeFor(kChallenge);
    // Moves the test clock by 300,000 ms after the code was issued. A code counts as expired from
    // the very millisecond of its expiry, so a lifetime of exactly five minutes is over at this
    // point.
    api->clock.AdvanceMs(5 * 60 * 1000);
    EXPECT_EQ(Json(Exchange(late, kVerifier))["code"], "flow_state_expired");

    // The same identity signs in again as the same user.
    const auto again = Exchange(CodeFor(kChallenge), kVerifier);
    // The first authorize created the account for this address; later ones must find it by e-mail
    // and not create a second user.
    EXPECT_EQ(Json(again)["user"]["id"], Json(session)["user"]["id"]);
}

// Malformed or refused requests of every kind write nothing.
TEST_F(HostedApiTest, MalformedRequestsLeaveTheDatabaseUnchanged)
{
    const Account ana = SignUp("ana@example.org");
    // Bob is a real account, so the 403 rows below are refused for touching another player's data
    // and not because the user is missing.
    const Account bob = SignUp("bob@example.org");
    ASSERT_EQ(Call("POST", "/rest/v1/squads", "", nlohmann::json{{"leader_user_id", ana.id}}.dump(), ana.access).status,
              201);
    // Taken after the setup writes and compared once after all the cases, so a write by any single
    // one of them shows up at the end.
    const std::string before = Dump();
    struct Case {
        const char* name;
        std::string method, path, query, body, prefer;
        int status;
    };
    // A complete, acceptable ticket. The array row wraps it unchanged, which leaves the wrapping
    // as the one reason to refuse it.
    const std::string ticket = nlohmann::json{{"user_id", ana.id}, {"mode", "solo"}, {"region", "me"},
                                              {"status", "searching"}, {"party_size", 1}}
                                   .dump();
    // The status tells the kinds apart: 400 for a request that is malformed or asks for something
    // not offered, 403 for a well-formed one about another player, 413 for size. The large name
    // has 70 * 1024 = 71,680 characters, above the body limit of 65,536 bytes. Deletes and patches
    // without a filter are refused, since they would otherwise address the whole table.
    const std::vector<Case> cases = {
        {"malformed JSON", "POST", "/rest/v1/matchmaking_tickets", "on_conflict=user_id", "{\"user_id\":", "", 400},
        {"an array", "POST", "/rest/v1/matchmaking_tickets", "", "[" + ticket + "]", "", 400},
        {"a wrong type", "POST", "/rest/v1/matchmaking_tickets", "", R"({"user_id":5,"mode":"solo"})", "", 400},
        {"a wrong party type", "POST", "/rest/v1/matchmaking_tickets", "",
         nlohmann::json{{"user_id", ana.id}, {"mode", "solo"}, {"party_size", "2"}}.dump(), "", 400},
        {"an unknown body name", "POST", "/rest/v1/matchmaking_tickets", "",
         nlohmann::json{{"user_id", ana.id}, {"mode", "solo"}, {"priority", 1}}.dump(), "", 400},
        {"an unknown mode", "POST", "/rest/v1/matchmaking_tickets", "",
         nlohmann::json{{"user_id", ana.id}, {"mode", "duo"}}.dump(), "", 400},
        {"another player's ticket", "POST", "/rest/v1/matchmaking_tickets", "",
         nlohmann::json{{"user_id", bob.id}, {"mode", "solo"}}.dump(), "", 403},
        {"an unknown operator", "DELETE", "/rest/v1/matchmaking_tickets", "user_id=neq." + ana.id, "", "", 400},
        {"an unknown column", "DELETE", "/rest/v1/squad_members", "squad=eq.x&user_id=eq." + ana.id, "", "", 400},
        {"a filterless delete", "DELETE", "/rest/v1/squad_members", "", "", "", 400},
        {"a filterless patch", "PATCH", "/rest/v1/squad_members", "", R"({"is_ready":true})", "", 400},
        {"a patch of another player's row", "PATCH", "/rest/v1/squad_members", "squad_id=eq.x&user_id=eq." + bob.id,
         R"({"is_ready":true})", "", 403},
        {"an unknown Prefer", "POST", "/rest/v1/squads", "", nlohmann::json{{"leader_user_id", ana.id}}.dump(),
         "return=headers-only", 400},
        {"a squad led by another", "POST", "/rest/v1/squads", "", nlohmann::json{{"leader_user_id", bob.id}}.dump(),
         "", 403},
        {"a directory row of another", "POST", "/rest/v1/player_directory", "on_conflict=user_id",
         nlohmann::json{{"user_id", bob.id}, {"display_name", "Mallory"}}.dump(), "resolution=merge-duplicates", 403},
        {"a bad soldier", "POST", "/rest/v1/player_directory", "on_conflict=user_id",
         nlohmann::json{{"user_id", ana.id}, {"display_name", "Ana"}, {"character_id", "x'; --"}}.dump(),
         "resolution=merge-duplicates", 400},
        {"a body over 64 KiB", "POST", "/rest/v1/player_directory", "on_conflict=user_id",
         nlohmann::json{{"user_id", ana.id}, {"display_name", std::string(70 * 1024, 'a')}}.dump(),
         "resolution=merge-duplicates", 413},
        {"a limit out of range", "GET", "/rest/v1/player_directory", "limit=1000", "", "", 400},
        {"a function with a body", "POST", "/functions/v1/delete-account", "", R"({"user_id":"x"})", "", 400},
    };
    for (const auto& c : cases) {
        const auto reply = Call(c.method, c.path, c.query, c.body, ana.access, c.prefer);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // Many of the requests contain this id in the body or the query, so an error text that
        // quotes its input would be caught here.
        EXPECT_EQ(reply.body.find(ana.id), std::string::npos) << c.name << ": errors never repeat a value";
    }
    EXPECT_EQ(Dump(), before);
}

// What the HTTP layer adds: header names in any case, the bearer scheme in any case, Prefer and Location carried,
// no body on 204 and 302, refusals of the layer itself in the JSON form, and log lines without queries or tokens.
TEST_F(HostedApiTest, ServedOnTheGameApiListener)
{
    const Account ana = SignUp("ana@example.org");
    using Headers = HttpClient::Headers;
    // The two names and the scheme are each spelled in unusual capitals. HTTP header names ignore
    // case, and clients differ in how they write them.
    const auto user = api->SendTo("GET", "/auth/v1/user", "", Headers{{"APIKEY", kKey}, {"authorization", "bEaReR " + ana.access}});
    EXPECT_EQ(user.status, 200) << user.raw;
    EXPECT_EQ(user.body["id"], ana.id);

    const std::string squad = nlohmann::json{{"leader_user_id", ana.id}}.dump();
    // No Prefer is sent, and the reply to an insert is then the status alone.
    const auto minimal = Call("POST", "/rest/v1/squads", "", squad, ana.access);
    EXPECT_EQ(minimal.status, 201);
    EXPECT_TRUE(minimal.body.empty()) << "return=minimal by default";
    const auto shown = Call("POST", "/rest/v1/squads", "", squad, ana.access, "return=representation");
    ASSERT_EQ(shown.status, 201);
    // A representation is an array even for one inserted row. A missing id becomes an empty string
    // here, which the next check reports together with the body.
    const std::string squadId = Json(shown)[0].value("id", "");
    ASSERT_FALSE(squadId.empty()) << shown.body;
    // The patch below changes an existing member row, and leading a squad doesn't create one, so
    // she has to join first.
    const auto joined = Call("POST", "/rest/v1/squad_members", "",
                             nlohmann::json{{"squad_id", squadId}, {"user_id", ana.id}, {"is_ready", false}}.dump(),
                             ana.access);
    ASSERT_EQ(joined.status, 201) << joined.body;
    const auto ready = api->Hosted("PATCH", "/rest/v1/squad_members?squad_id=eq." + squadId + "&user_id=eq." + ana.id,
                                   R"({"is_ready":true})", ana.access);
    EXPECT_EQ(ready.status, 204);
    EXPECT_TRUE(ready.raw.empty());
    // A 204 says nothing about the row, so the change is confirmed by reading it back.
    EXPECT_EQ(Json(Call("GET", "/rest/v1/squad_members", "squad_id=eq." + squadId + "&select=is_ready", "", ana.access)),
              nlohmann::json::parse(R"([{"is_ready":true}])"));

    const auto redirect = api->Hosted("GET",
                                      std::string("/auth/v1/authorize?provider=google&redirect_to=com.quorvane.zor%3A%2F%2F"
                                                  "auth-callback&code_challenge=") +
                                          kChallenge + "&code_challenge_method=s256",
                                      "", "", "", "");
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.Header("Location").rfind(std::string(kCallback) + "?error=provider_unavailable", 0), 0u);
    EXPECT_TRUE(redirect.raw.empty());

    // Refused by the HTTP layer or by the router, before any hosted handler ran: still {code, message}.
    const std::string before = Dump();
    // Its name alone has 71,680 characters, so the body is over the 65,536-byte limit whatever the
    // rest adds.
    const std::string huge = nlohmann::json{{"user_id", ana.id}, {"display_name", std::string(70 * 1024, 'a')}}.dump();
    struct Case {
        const char* name;
        std::string method, target, body;
        int status;
    };
    // The last row shares its first characters with a served path but continues with "x", so a
    // route test that compares the bare prefix without the following slash would wrongly take it.
    const std::vector<Case> cases = {
        {"a body over 64 KiB", "POST", "/rest/v1/player_directory?on_conflict=user_id", huge, 413},
        {"the bare table root", "GET", "/rest/v1", "", 404},
        {"the bare function root", "POST", "/functions/v1", "{}", 404},
        {"a near prefix", "GET", "/rest/v1x/squads", "", 404},
    };
    for (const auto& c : cases) {
        const auto reply = api->Hosted(c.method, c.target, c.body, ana.access);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.raw;
        EXPECT_TRUE(reply.body.contains("code") && reply.body.contains("message")) << c.name << ": " << reply.raw;
    }
    EXPECT_EQ(Dump(), before);

    // Puts a recognisable word into a query, so that the log check below has something to find if
    // queries were written out.
    Call("GET", "/rest/v1/player_directory", "display_name=ilike.Secret%20Name&select=user_id&limit=1", "", ana.access);
    // The number is the count of requests in this test: sign-up 1, user 1, three inserts, patch 1,
    // read 1, authorize 1, four refusals and the directory read make 13. Adding or removing a
    // request above means changing it in both places.
    const auto logs = api->Logs(13);
    EXPECT_EQ(logs.size(), 13u) << "one line per request";
    for (const auto& line : logs) {
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
        EXPECT_EQ(line.find(ana.access), std::string::npos) << line;
        // A question mark would mean that a query of any kind was logged, not just the one with
        // the known word.
        EXPECT_EQ(line.find('?'), std::string::npos) << line;
    }
}

// Without --hosted the paths are unknown.
TEST(HostedModeOffTest, HostedPathsAre404)
{
    // This harness is built with no hosted settings, unlike the fixture used by the other tests.
    Testing::ApiTestHarness api;
    for (const char* path : {"/auth/v1/signup", "/rest/v1/squads", "/functions/v1/matchmake"}) {
        const auto reply = api.Hosted("POST", path, R"({"email":"a@example.org","password":"secret1"})");
        EXPECT_EQ(reply.status, 404) << path;
    }
    // The status could be 404 although the sign-up had run, so the store is searched for the
    // address as well.
    EXPECT_TRUE(api.TablesMentioning("a@example.org").empty());
}

} // namespace
} // namespace Zor::Backend::Service
