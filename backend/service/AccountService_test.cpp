/*
 * Exercises accounts through the HTTP routes of a test server: guest sign-in, token lifetime and
 * limits, username and display name rules, profile changes, account deletion and restart. Each
 * test starts its own harness, so accounts and database never carry over between tests, and time
 * moves through the harness clock instead of waiting. Where a reply alone would not prove the
 * point, the tests look at the dumped tables or the raw database files.
 */
#include "backend/service/AccountService.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// A complete sign-in body. The display name defaults to "Player", so tests that are about
// usernames can leave it out.
nlohmann::json GuestBody(const std::string& deviceId, const std::string& secret, const std::string& username,
                         const std::string& displayName = "Player")
{
    return {{"device_id", deviceId}, {"device_secret", secret}, {"username", username}, {"display_name", displayName}};
}

TEST(AccountServiceTest, SignInTwiceWithOneDeviceGivesSameUserAndNewToken)
{
    ApiTestHarness api;
    // Sixteen random bytes make 32 hexadecimal characters and the secret's 32 bytes make 64, both
    // inside the lengths that sign-in accepts.
    const std::string device = Crypto::RandomHex(16);
    const std::string secret = Crypto::RandomHex(32);
    const auto first = api.Post("/auth/guest", GuestBody(device, secret, "QAMdevice1"));
    const auto second = api.Post("/auth/guest", GuestBody(device, secret, "QAMdevice1"));
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    EXPECT_TRUE(first.body["ok"].get<bool>());
    EXPECT_EQ(first.body["user"]["id"], second.body["user"]["id"]);
    EXPECT_EQ(second.body["user"]["username"], "QAMdevice1");
    EXPECT_NE(first.body["token"], second.body["token"]);
    EXPECT_EQ(first.body["token"].get<std::string>().size(), 64u);
    EXPECT_FALSE(first.body["expires_at"].get<std::string>().empty());
    // Both tokens must work: a second sign-in adds a token and does not revoke the first.
    for (const auto& reply : {first, second}) {
        const auto me = api.Get("/me", reply.body["token"]);
        EXPECT_EQ(me.status, 200);
        EXPECT_EQ(me.body["user"]["id"], first.body["user"]["id"]);
    }
    // Credentials are kept only as hashes.
    EXPECT_TRUE(api.TablesMentioning(secret).empty());
    // Searches the stored data for the raw token, which would turn up if it were kept in place of
    // its hash.
    EXPECT_TRUE(api.TablesMentioning(first.body["token"]).empty());
}

TEST(AccountServiceTest, WrongSecretForKnownDeviceIsRefused)
{
    ApiTestHarness api;
    const std::string device = Crypto::RandomHex(16);
    ASSERT_EQ(api.Post("/auth/guest", GuestBody(device, Crypto::RandomHex(32), "QAMowner")).status, 200);
    // Taken after the owner's sign-in, so the comparison at the end shows that the refused attempt
    // wrote nothing at all, not even a token.
    const std::string before = api.DumpDatabase();
    // The same device and username with a fresh random secret, so only the secret can be the
    // reason for the refusal.
    const auto refused = api.Post("/auth/guest", GuestBody(device, Crypto::RandomHex(32), "QAMowner"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_FALSE(refused.body["ok"].get<bool>());
    EXPECT_EQ(refused.body["error"], "invalid_device_secret");
    EXPECT_FALSE(refused.body.contains("token"));
    EXPECT_EQ(api.DumpDatabase(), before);
}

TEST(AccountServiceTest, DevicesAskingForOneUsernameGetDistinctNames)
{
    ApiTestHarness api;
    std::set<std::string> names;
    // The spellings differ in case and the last repeats the first, which covers both a clash by
    // case and an exact one.
    for (const char* wanted : {"Sniper", "sniper", "SNIPER", "Sniper"}) {
        const TestPlayer player = api.NewPlayer(wanted);
        ASSERT_FALSE(player.token.empty()) << wanted;
        std::string lower = player.username;
        for (char& c : lower) {
            // The cast to unsigned char matters because tolower is undefined for negative values.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; a suffix may follow.
        EXPECT_EQ(lower.rfind("sniper", 0), 0u) << player.username;
        names.insert(lower);
        // The stored name is the one the server answers with.
        EXPECT_EQ(api.Get("/me", player.token).body["user"]["username"], player.username);
    }
    // The set holds lower-case names, so two names differing only in case would collapse into one
    // and bring the count below four.
    EXPECT_EQ(names.size(), 4u);
}

// Sixteen devices ask for one name at once. If checking a name and inserting its user could
// interleave, two threads would pick the same candidate.
TEST(AccountServiceTest, ConcurrentSignInsForOneNameAllSucceedWithDistinctNames)
{
    ApiTestHarness api;
    constexpr int kDevices = 16;
    // Sized before the threads start and never resized. Each thread writes only its own element,
    // so no lock is needed.
    std::vector<std::string> names(kDevices);
    std::vector<int> statuses(kDevices);
    std::vector<std::thread> threads;
    for (int i = 0; i < kDevices; ++i) {
        threads.emplace_back([&, i] {
            const auto reply = api.Post("/auth/guest", GuestBody(Crypto::RandomHex(16), Crypto::RandomHex(32), "Crowd"));
            statuses[static_cast<std::size_t>(i)] = reply.status;
            if (reply.status == 200) {
                names[static_cast<std::size_t>(i)] = reply.body["user"]["username"];
                // Mixes authenticated requests in with the sign-ins that are still running; the
                // answer itself is not checked.
                api.Get("/me", reply.body["token"]);
            }
        });
    }
    for (auto& t : threads) {
        // The results may be read only after every thread has been joined.
        t.join();
    }
    // Equal statuses collapse in the set, so it equals {200} only if every sign-in succeeded.
    EXPECT_EQ(std::set<int>(statuses.begin(), statuses.end()), std::set<int>{200});
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), static_cast<std::size_t>(kDevices));
}

// Signs in below, at and above the limit of five, then checks both which tokens still work and how
// many rows are left.
TEST(AccountServiceTest, AnAccountKeepsItsFiveNewestTokens)
{
    const struct {
        int signIns;
        int live;
    } cases[] = {{1, 1}, {5, 5}, {6, 5}, {51, 5}};
    for (const auto& c : cases) {
        // A new server for each case, so tokens from the previous one cannot count.
        ApiTestHarness api;
        const std::string device = Crypto::RandomHex(16);
        const std::string secret = Crypto::RandomHex(32);
        std::vector<std::string> tokens;
        for (int i = 0; i < c.signIns; ++i) {
            // Sign-ins in one millisecond and apart: the order of issue decides, not the clock alone.
            api.clock.AdvanceMs(i % 2);
            const auto reply = api.Post("/auth/guest", GuestBody(device, secret, "Keeper"));
            ASSERT_EQ(reply.status, 200);
            tokens.push_back(reply.body["token"]);
        }
        for (int i = 0; i < c.signIns; ++i) {
            // With 6 sign-ins and 5 live tokens, index 0 is dead and 1 to 5 work; with 51, the
            // live ones are 46 to 50.
            const bool live = i >= c.signIns - c.live;
            EXPECT_EQ(api.Get("/me", tokens[static_cast<std::size_t>(i)]).status, live ? 200 : 401)
                << c.signIns << " sign-ins, token " << i;
        }
        // The tokens table holds just the live ones.
        const std::string dump = api.DumpDatabase();
        // The heading with its newline is 9 characters long, so this points at the first row.
        const std::size_t begin = dump.find("[tokens]\n") + 9;
        // Runs up to and including the newline before the next heading, so each row contributes
        // one newline to the count. If no heading follows, npos + 1 wraps to 0 and the subtraction
        // gives a huge length, which substr cuts to the rest of the text.
        const std::string rows = dump.substr(begin, dump.find("\n[", begin) + 1 - begin);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), c.live) << c.signIns;
    }
}

TEST(AccountServiceTest, ASuffixedUsernameFitsTheLengthLimit)
{
    ApiTestHarness api;
    const std::string twenty(20, 'a');
    // The names that successive players get when they all ask for the same one, in order.
    const struct {
        std::string wanted;
        std::vector<std::string> given;
    } cases[] = {
        {twenty, {twenty, std::string(18, 'a') + "_2", std::string(18, 'a') + "_3"}},
        {std::string(19, 'b'), {std::string(19, 'b'), std::string(18, 'b') + "_2"}},
        {"short", {"short", "short_2"}},
    };
    for (const auto& c : cases) {
        for (const auto& expected : c.given) {
            // Each call adds a player whose name stays taken, so the next expected entry depends
            // on this one having run.
            const TestPlayer player = api.NewPlayer(c.wanted);
            EXPECT_EQ(player.username, expected) << c.wanted;
        }
    }
    // Past "_99" the suffix is random hexadecimal and the base gives way to it too.
    for (int n = 3; n < 100; ++n) {
        // Three such names exist already. The plain name and "_2" to "_99" offer 99 places, and
        // these 97 players bring the total to 100, so the next one is certain to get a random
        // suffix.
        api.NewPlayer(twenty);
    }
    const TestPlayer last = api.NewPlayer(twenty);
    EXPECT_EQ(last.username.size(), 20u) << last.username;
    // Eleven letters, the underscore and eight hexadecimal digits make up the 20 characters.
    EXPECT_EQ(last.username.rfind(std::string(11, 'a') + "_", 0), 0u) << last.username;
}

TEST(AccountServiceTest, MeRefusesUnknownExpiredAndRevokedTokens)
{
    ServiceSettings settings;
    settings.tokenLifetimeMs = 1000 * 3600;
    ApiTestHarness api(settings);
    const TestPlayer expired = api.NewPlayer();
    // One millisecond past the lifetime. The players for the other cases are created after this
    // jump, so their tokens are not expired by it.
    api.clock.AdvanceMs(settings.tokenLifetimeMs + 1);
    const TestPlayer revoked = api.NewPlayer();
    // Deleting the account is what revokes this token, as the user's tokens go with the user row.
    ASSERT_EQ(api.Delete("/account", revoked.token).status, 200);
    const TestPlayer valid = api.NewPlayer();

    // Every case gets the same status and error code, so a client cannot tell an unknown token
    // from an expired or revoked one.
    const struct {
        const char* name;
        std::string token;
    } cases[] = {
        {"no token", ""},
        {"malformed", "not-a-token"},
        {"unknown", Crypto::RandomHex(32)},
        {"expired", expired.token},
        {"revoked by account deletion", revoked.token},
    };
    for (const auto& c : cases) {
        const auto reply = api.Get("/me", c.token);
        EXPECT_EQ(reply.status, 401) << c.name;
        EXPECT_FALSE(reply.body["ok"].get<bool>()) << c.name;
        EXPECT_EQ(reply.body["error"], "unauthorized") << c.name;
    }
    // The control case: it shows that the refusals above are due to the tokens and not to a route
    // that always answers 401.
    EXPECT_EQ(api.Get("/me", valid.token).status, 200);
    // Every route but guest sign-in needs the token.
    EXPECT_EQ(api.Get("/profile").status, 401);
    EXPECT_EQ(api.Post("/presence", {{"state", "lobby"}}).status, 401);
}

TEST(AccountServiceTest, UseRenewsTheTokenExpiry)
{
    ServiceSettings settings;
    settings.tokenLifetimeMs = 10'000'000;
    // Far smaller than the jumps below, so each use is late enough to write a new expiry.
    settings.tokenRenewStepMs = 1000;
    ApiTestHarness api(settings);
    const TestPlayer player = api.NewPlayer();
    for (int i = 0; i < 3; ++i) {
        // Each jump is 7,500,000 ms, within the 10,000,000 ms lifetime, but three of them add up
        // to 22,500,000. The token survives only if each use moved its expiry on.
        api.clock.AdvanceMs(settings.tokenLifetimeMs * 3 / 4);
        ASSERT_EQ(api.Get("/me", player.token).status, 200) << i;
    }
    // Counted from the last use, this is just beyond the renewed lifetime, so renewal does not
    // keep an idle token alive.
    api.clock.AdvanceMs(settings.tokenLifetimeMs + 1);
    EXPECT_EQ(api.Get("/me", player.token).status, 401);
}

TEST(AccountServiceTest, DisplayNamesAreTrimmedAndCutNeverRefused)
{
    ApiTestHarness api;
    // Names are cut at 18 UTF-16 units, a blank one becomes "Player", and a tab is removed rather
    // than turned into a space.
    const struct {
        std::string sent;
        std::string stored;
    } cases[] = {
        {"  Ranger  ", "Ranger"},
        {"", "Player"},
        {"   ", "Player"},
        {std::string(30, 'x'), std::string(18, 'x')},
        // 17 units fit; the emoji takes two UTF-16 units and is not split.
        {std::string(17, 'a') + "\xF0\x9F\x98\x80", std::string(17, 'a')},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"tab\there", "tabhere"},
    };
    for (const auto& c : cases) {
        // Each case signs in with a new device, because a known one would keep its stored name and
        // ignore the one sent.
        const auto reply = api.Post("/auth/guest", GuestBody(Crypto::RandomHex(16), Crypto::RandomHex(32), "", c.sent));
        ASSERT_EQ(reply.status, 200) << c.sent;
        EXPECT_EQ(reply.body["user"]["display_name"], c.stored) << c.sent;
        // A blank username falls back to "QAM" and the device id's tail.
        EXPECT_EQ(reply.body["user"]["username"].get<std::string>().rfind("QAM", 0), 0u);
    }
}

// The text of a JSON string literal's contents, so that cases can spell code points as \uXXXX.
std::string Unescaped(const std::string& escaped)
{
    // The JSON parser decodes the escapes, including surrogate pairs such as the tag character
    // below, into UTF-8.
    return nlohmann::json::parse("\"" + escaped + "\"").get<std::string>();
}

TEST(AccountServiceTest, DisplayNamesLoseReorderingControlsAndInvisibleNamesArePlayer)
{
    ApiTestHarness api;
    // Twenty overrides are more than the 18 units a name may have. Cutting before removing them
    // would leave nothing of "Ace", and the name would come out as "Player".
    std::string overrides;
    for (int i = 0; i < 20; ++i) {
        overrides += R"(\u202E)";
    }
    // Direction controls are always removed. Other invisible characters stay beside visible ones,
    // and a name made up only of invisible ones becomes "Player".
    const struct {
        std::string sent;
        std::string stored;
    } cases[] = {
        {R"(\u200B)", "Player"}, // zero-width space
        {R"(\uFEFF)", "Player"}, // zero-width no-break space
        {R"(\u200B \uFEFF\u2060\u00AD)", "Player"}, // format characters and a space
        {R"(\u200D\u200C)", "Player"}, // joiners alone
        {R"(\uDB40\uDC41\u202E)", "Player"}, // a tag character (U+E0041) and an override
        {R"(\u202EkcaH)", "kcaH"}, // right-to-left override
        {R"(Ace\u202A\u202B\u202C\u202Dx)", "Acex"}, // embeddings, pop and left-to-right override
        {R"(\u2066Iso\u2067\u2068late\u2069)", "Isolate"}, // isolates
        {overrides + "Ace", "Ace"}, // removed before the cut
        {R"(Ro\u200Cse)", R"(Ro\u200Cse)"}, // a joiner inside a real name stays
        {R"(\u200BAce)", R"(\u200BAce)"},
    };
    const TestPlayer player = api.NewPlayer();
    for (const auto& c : cases) {
        const std::string sent = Unescaped(c.sent);
        const std::string stored = Unescaped(c.stored);
        const auto signedIn =
            api.Post("/auth/guest", GuestBody(Crypto::RandomHex(16), Crypto::RandomHex(32), "", sent));
        ASSERT_EQ(signedIn.status, 200) << c.sent;
        EXPECT_EQ(signedIn.body["user"]["display_name"], stored) << c.sent;
        // Both routes have to apply the same rules as the sign-in above.
        for (const char* route : {"/me/profile", "/profile/appearance"}) {
            // Puts a different name in place first; otherwise the check could pass on a value left
            // by the previous route or case.
            ASSERT_EQ(api.Post(route, {{"display_name", "Someone"}}, player.token).status, 200) << route;
            ASSERT_EQ(api.Post(route, {{"display_name", sent}}, player.token).status, 200) << route;
            EXPECT_EQ(api.Get("/me", player.token).body["user"]["display_name"], stored) << route << " " << c.sent;
        }
    }
}

TEST(AccountServiceTest, PublishedProfileChangesNameAndSoldier)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    const auto reply = api.Post("/me/profile", {{"display_name", "  Falcon "}, {"character_id", "soldier_03"}},
                                player.token);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["user"]["display_name"], "Falcon");
    EXPECT_EQ(reply.body["user"]["character_id"], "soldier_03");
    // Blank values are not the same as absent ones: they reset both fields to their defaults.
    const auto blank = api.Post("/me/profile", {{"display_name", ""}, {"character_id", ""}}, player.token);
    EXPECT_EQ(blank.body["user"]["display_name"], "Player");
    EXPECT_EQ(blank.body["user"]["character_id"], "soldier_01");
    // The path-like id contains dots and a slash, which a character id may not have; the line
    // after shows that the refusal changed nothing.
    EXPECT_EQ(api.Post("/me/profile", {{"character_id", "../etc"}}, player.token).status, 400);
    EXPECT_EQ(api.Get("/me", player.token).body["user"]["character_id"], "soldier_01");
}

// Ties the user into as many tables as it can before deleting, so that a table left out of the
// deletion would show up in the search by id.
TEST(AccountServiceTest, AccountDeletionLeavesNothingOfTheUser)
{
    ApiTestHarness api;
    const TestPlayer gone = api.NewPlayer("Leaving");
    // Becomes a friend and squad member and is the one who remains; the third player only has a
    // request pending.
    const TestPlayer friendly = api.NewPlayer("Staying");
    const TestPlayer asked = api.NewPlayer("Asked");

    // Friends, a pending request, a squad the user leads with a member, an invite, a room, a queue entry, a
    // profile, a result, a loadout and presence.
    ASSERT_EQ(api.Post("/friends/request", {{"username", "Staying"}}, gone.token).status, 200);
    const auto requests = api.Get("/friends/requests", friendly.token).body["requests"];
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(api.Post("/friends/requests/" + requests[0]["id"].get<std::string>() + "/accept", {}, friendly.token)
                  .status,
              200);
    ASSERT_EQ(api.Post("/friends/request", {{"username", "Asked"}}, gone.token).status, 200);
    ASSERT_EQ(api.Post("/squads", {}, gone.token).status, 200);
    ASSERT_EQ(api.Post("/squads/invite", {{"friend_id", friendly.userId}}, gone.token).status, 200);
    const auto invites = api.Get("/squads/invites", friendly.token).body["invites"];
    ASSERT_EQ(invites.size(), 1u);
    ASSERT_EQ(api.Post("/squads/invites/" + invites[0]["id"].get<std::string>() + "/accept", {}, friendly.token)
                  .status,
              200);
    ASSERT_EQ(api.Post("/rooms", {{"mode", "squad"}, {"region", "me"}, {"max_players", 8}}, gone.token).status, 200);
    ASSERT_EQ(api.Post("/presence", {{"state", "lobby"}}, gone.token).status, 200);
    ASSERT_EQ(api.Post("/profile/appearance", {{"display_name", "Leaving"}, {"character_id", "soldier_02"}},
                       gone.token)
                  .status,
              200);
    ASSERT_EQ(api.Post("/profile/result",
                       {{"won", true}, {"kills", 2}, {"placement", 1}, {"room_id", ""}, {"result_key", "offline-1"}},
                       gone.token)
                  .status,
              200);
    ASSERT_EQ(api.Post("/cosmetics/equipped", {{"head_item_id", "head_sand"}}, gone.token).status, 200);
    // Makes sure that the search does find the user beforehand, or the empty result after the
    // deletion would prove nothing.
    ASSERT_FALSE(api.TablesMentioning(gone.userId).empty());

    const auto deleted = api.Delete("/account", gone.token);
    ASSERT_EQ(deleted.status, 200);
    EXPECT_TRUE(deleted.body["ok"].get<bool>());

    EXPECT_EQ(api.TablesMentioning(gone.userId), std::vector<std::string>{});
    EXPECT_EQ(api.TablesMentioning(gone.deviceId), std::vector<std::string>{});
    EXPECT_EQ(api.Get("/me", gone.token).status, 401);
    // What others share goes on without the user: the squad and its room now belong to the remaining member.
    const auto squad = api.Get("/squads/current", friendly.token).body["squad"];
    // The leader is gone, so leadership has to pass to the only member left.
    EXPECT_EQ(squad["leader_user_id"], friendly.userId);
    EXPECT_EQ(squad["members"].size(), 1u);
    const auto room = api.Get("/rooms/current", friendly.token).body["room"];
    EXPECT_EQ(room["host_user_id"], friendly.userId);
    EXPECT_TRUE(api.Get("/friends", friendly.token).body["friends"].empty());
    EXPECT_TRUE(api.Get("/friends/requests", asked.token).body["requests"].empty());
    // The device can start over with a new account.
    const auto again = api.Post("/auth/guest", GuestBody(gone.deviceId, gone.deviceSecret, "Leaving"));
    EXPECT_EQ(again.status, 200);
    // A different id shows that the device's row was deleted too, as it would otherwise lead back
    // to the old user.
    EXPECT_NE(again.body["user"]["id"], gone.userId);
}

// The bytes of a deleted account leave the database file and its write-ahead log.
TEST(AccountServiceTest, DeletionLeavesNoBytesInTheDatabaseFiles)
{
    // Deleting rows does not by itself wipe their bytes from an SQLite file, so this test reads
    // the files rather than the tables.
    ApiTestHarness api;
    const TestPlayer keeper = api.NewPlayer("KeeperOfTheFiles");
    // A long, unusual name, so a match in the raw bytes cannot be there by chance.
    const TestPlayer gone = api.NewPlayer("VanishingPlayer77");
    ASSERT_EQ(api.Post("/profile/appearance", {{"display_name", "VanishingPlayer77"}, {"character_id", "soldier_03"}},
                       gone.token)
                  .status,
              200);
    // Reads the whole file in binary mode. A file that cannot be opened reads as empty and so
    // counts as not holding the text.
    const auto fileHolds = [](const std::string& path, const std::string& needle) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(needle) != std::string::npos;
    };
    const std::string database = api.Host().DatabasePath();
    const std::string wal = database + "-wal";
    // A fresh write may still sit in the write-ahead log, so either file will do here, while after
    // the deletion neither may hold it.
    ASSERT_TRUE(fileHolds(database, "VanishingPlayer77") || fileHolds(wal, "VanishingPlayer77"));

    ASSERT_EQ(api.Delete("/account", gone.token).status, 200);

    for (const std::string& file : {database, wal}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(fileHolds(file, "VanishingPlayer77"));
        EXPECT_FALSE(fileHolds(file, gone.deviceId));
        EXPECT_FALSE(fileHolds(file, gone.userId));
    }
    // The other account still works, so the bytes did not vanish by losing everyone's data.
    EXPECT_EQ(api.Get("/me", keeper.token).status, 200);
}

TEST(AccountServiceTest, DatabaseSurvivesRestart)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer("Keeper");
    // The result key identifies this match; the same key is sent again after the restart.
    ASSERT_EQ(api.Post("/profile/result",
                       {{"won", false}, {"kills", 4}, {"placement", 3}, {"room_id", ""}, {"result_key", "k1"}},
                       player.token)
                  .status,
              200);
    const std::string before = api.DumpDatabase();
    api.Restart();
    // The full dump must be equal, so starting up may not add, drop or rewrite rows.
    EXPECT_EQ(api.DumpDatabase(), before);
    // The token issued before the restart still works because its hash is in the database and not
    // just in memory.
    const auto me = api.Get("/me", player.token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["user"]["username"], "Keeper");
    const auto profile = api.Get("/profile", player.token).body["profile"];
    EXPECT_EQ(profile["kills"], 4);
    EXPECT_EQ(profile["matches_played"], 1);
    // A repeat of the same result after the restart still counts once.
    EXPECT_TRUE(api.Post("/profile/result",
                         {{"won", false}, {"kills", 4}, {"placement", 3}, {"room_id", ""}, {"result_key", "k1"}},
                         player.token)
                    .body["duplicate"]
                    .get<bool>());
}

} // namespace
} // namespace Zor::Backend::Service
