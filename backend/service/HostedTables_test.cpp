/*
 * Drives the hosted tables with requests from several signed-in accounts and compares the replies
 * with the game's own view of the same data. Table requests go to /rest/v1/ and matchmaking to a
 * function call, while the game API is used to prepare state or to look at the result from the
 * other side. Each test is one long scenario: later checks depend on the rows that earlier steps
 * left, so steps can't be reordered freely. Direct database queries confirm deletions that a reply
 * alone wouldn't prove.
 */
#include "backend/service/HostedTables.h"

#include "backend/service/testing/HostedFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {
namespace {

using Testing::Account;
using nlohmann::json;

class HostedTablesTest : public Testing::HostedFixture {
protected:
    // A null body is sent as empty text, because dumping it would send the word "null"; reads and
    // deletes pass nullptr for this reason.
    HostedReply Rest(const std::string& method, const std::string& table, const std::string& query,
                     const json& body, const Account& as, const std::string& prefer = "")
    {
        return Call(method, "/rest/v1/" + table, query, body.is_null() ? std::string() : body.dump(), as.access, prefer);
    }
    // The status check is an EXPECT, so a refusal is recorded with its body and the helper still
    // goes on to parse that body.
    json Rows(const std::string& table, const std::string& query, const Account& as)
    {
        const auto reply = Rest("GET", table, query, nullptr, as);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json(reply);
    }
    // Each side sends the other a request and nobody calls an accept step; the second, opposite
    // request is what completes the friendship. A failing ASSERT here leaves only this helper, not
    // the calling test.
    void BeFriends(const Account& a, const Account& b)
    {
        const auto nameOf = [&](const Account& x) { return Game("GET", "/me", x.access).body["user"]["username"]; };
        ASSERT_EQ(Game("POST", "/friends/request", a.access, json{{"username", nameOf(b)}}.dump()).status, 200);
        ASSERT_EQ(Game("POST", "/friends/request", b.access, json{{"username", nameOf(a)}}.dump()).status, 200);
    }
    // Publishes a name by upsert, since a plain insert into the directory answers 409. The blank
    // character_id is deliberate input for the default soldier check.
    void Name(const Account& as, const std::string& name)
    {
        const auto reply = Rest("POST", "player_directory", "on_conflict=user_id",
                                json{{"user_id", as.id}, {"display_name", name}, {"character_id", ""}}, as,
                                "resolution=merge-duplicates,return=minimal");
        ASSERT_EQ(reply.status, 201) << reply.body;
    }
    // Builds a valid solo ticket; tests change single fields of it to provoke one refusal at a
    // time.
    json Ticket(const Account& as, const std::string& mode = "solo")
    {
        return json{{"user_id", as.id}, {"mode", mode},     {"region", "me"},
                    {"status", "searching"}, {"squad_id", ""}, {"party_size", 1}};
    }
    // Replaces an existing row only together with "on_conflict=user_id" in the query, so the two
    // are passed as a pair.
    static constexpr const char* kUpsert = "resolution=merge-duplicates,return=minimal";
};

TEST_F(HostedTablesTest, TicketsFeedTheGamesQueueAndMatchmakeRunsItsRule)
{
    const Account ana = SignUp("ana@example.org");
    const Account bob = SignUp("bob@example.org");
    EXPECT_EQ(Json(Call("POST", "/functions/v1/matchmake", "", "{}", ana.access))["code"], "no_ticket");

    ASSERT_EQ(Rest("POST", "matchmaking_tickets", "on_conflict=user_id", Ticket(ana), ana, kUpsert).status, 201);
    // The same ticket without the conflict column and merge preference is a plain insert, so the
    // row from the step before makes it a conflict.
    EXPECT_EQ(Rest("POST", "matchmaking_tickets", "", Ticket(ana), ana).status, 409) << "one ticket per player";
    ASSERT_EQ(Rest("POST", "matchmaking_tickets", "on_conflict=user_id", Ticket(ana), ana, kUpsert).status, 201)
        << "the upsert replaces it";
    // Ana is alone in the queue here, so the count of 1 also shows that her repeated ticket didn't
    // add a second entry.
    const auto waiting = Json(Call("POST", "/functions/v1/matchmake", "", "{}", ana.access));
    EXPECT_EQ(waiting, json::parse(R"({"status":"waiting","players":1})"));
    EXPECT_TRUE(Rows("match_room_members", "user_id=eq." + ana.id, ana).empty());

    // The game API's own queue and the hosted tickets are one queue.
    ASSERT_EQ(Game("POST", "/matchmaking/join", bob.access, R"({"mode":"solo","region":"me"})").status, 200);
    // Bob's entry raises the queue from one player to two, which is enough for the same call to
    // answer "matched" instead of "waiting".
    const auto matched = Json(Call("POST", "/functions/v1/matchmake", "", "{}", ana.access));
    ASSERT_EQ(matched["status"], "matched") << matched;
    EXPECT_EQ(matched["member_count"], 2);
    const std::string matchId = matched["match"]["id"];
    EXPECT_EQ(matched["match"]["mode"], "solo");
    EXPECT_EQ(matched["match"]["max_players"], 32);
    // Bob never called matchmake himself; Ana's call placed both players in the room.
    EXPECT_EQ(Game("GET", "/rooms/current", bob.access).body["room"]["id"], matchId);

    // The client's room lookup: newest membership, then the room.
    const auto members = Rows("match_room_members", "user_id=eq." + ana.id + "&select=match_id&order=joined_at.desc&limit=1", ana);
    // With select=match_id each row holds that single key, so the whole array can be compared as
    // text.
    EXPECT_EQ(members, json::parse(R"([{"match_id":")" + matchId + R"("}])"));
    const auto rooms = Rows("match_rooms", "id=eq." + matchId + "&select=id,mode,region,status,max_players&limit=1", ana);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["status"], "open");
    // Filtering on someone else's user id is refused outright, whereas asking for a foreign room
    // by its id, as below, answers 200 with no rows.
    EXPECT_EQ(Rest("GET", "match_room_members", "user_id=eq." + ana.id, nullptr, bob).status, 403)
        << "another player's memberships";
    const Account cyd = SignUp("cyd@example.org");
    EXPECT_TRUE(Rows("match_rooms", "id=eq." + matchId, cyd).empty()) << "rooms are read by their members only";

    // Squad tickets name the caller's own squad; cancelling deletes the caller's ticket only.
    json squadTicket = Ticket(cyd, "squad");
    squadTicket["squad_id"] = "some-other-squad";
    EXPECT_EQ(Rest("POST", "matchmaking_tickets", "on_conflict=user_id", squadTicket, cyd, kUpsert).status, 403);
    // The squad id is blanked first so that the foreign squad can't be the cause of the next
    // refusal.
    squadTicket["squad_id"] = "";
    squadTicket["party_size"] = 5;
    EXPECT_EQ(Rest("POST", "matchmaking_tickets", "on_conflict=user_id", squadTicket, cyd, kUpsert).status, 400);
    ASSERT_EQ(Rest("POST", "matchmaking_tickets", "on_conflict=user_id", Ticket(cyd), cyd, kUpsert).status, 201);
    EXPECT_EQ(Rest("DELETE", "matchmaking_tickets", "user_id=eq." + cyd.id, nullptr, ana).status, 403);
    EXPECT_EQ(Rest("DELETE", "matchmaking_tickets", "user_id=eq." + cyd.id, nullptr, cyd).status, 204);
    // Looks in the game's queue table itself, which shows that the hosted ticket was a row there
    // and that the delete removed it.
    EXPECT_TRUE(host_->Db().Query("SELECT 1 FROM matchmaking_queue WHERE user_id = ?", {cyd.id}).empty());
}

TEST_F(HostedTablesTest, DirectorySearchIsExactIgnoringCaseUnlessAskedForWildcards)
{
    const Account ana = SignUp("ana@example.org");
    const Account star = SignUp("star@example.org");
    const Account emile = SignUp("emile@example.org");
    Name(ana, "  Ann  ");
    Name(star, "*");
    Name(emile, "\xC3\x89mile \"the\" \\ one");  // Émile "the" \ one

    // The value goes into the query string as it stands, so callers must percent-encode whatever
    // isn't plain text.
    const auto find = [&](const std::string& value) {
        return Rows("player_directory", "display_name=ilike." + value + "&select=user_id,display_name,character_id&limit=10",
                    ana);
    };
    const auto one = find("ann");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], json({{"user_id", ana.id}, {"display_name", "Ann"}, {"character_id", "soldier_01"}}))
        << "trimmed; a blank soldier is the default";
    EXPECT_EQ(find("ANN").size(), 1u);
    const auto starOnly = find("%5C%2A");  // "\*", as the client escapes "*"
    ASSERT_EQ(starOnly.size(), 1u);
    EXPECT_EQ(starOnly[0]["user_id"], star.id);
    // All three names match, including the one that is itself a star.
    EXPECT_EQ(find("%2A").size(), 3u) << "an unescaped '*' is a wildcard";
    // Decodes to "a%", which fits "Ann" but neither "*" nor the name starting with an accented E.
    EXPECT_EQ(find("a%25").size(), 1u) << "'%' is a wildcard too";
    // If '_' stood for any one character, "A_n" would match "Ann" and the count would be 1.
    EXPECT_EQ(find("A_n").size(), 0u) << "'_' is no wildcard";
    // The search has a lower-case é while the stored name has a capital one, so case is ignored
    // beyond ASCII. The doubled backslash is an escape and matches the single one in the name.
    const auto unicode = find("%C3%A9MILE%20%22THE%22%20%5C%5C%20ONE");  // émile "the" \\ one
    ASSERT_EQ(unicode.size(), 1u);
    EXPECT_EQ(unicode[0]["display_name"], "\xC3\x89mile \"the\" \\ one");

    // A name keeps the shown-name rules: control characters go, 18 units at most.
    Name(ana, "Line\nbreak\x01 and a very long tail");
    // Dropping the newline and the 0x01 byte gives "Linebreak and a very long tail"; its first 18
    // characters end after "ve". Cutting before the removal would give a shorter name.
    EXPECT_EQ(Rows("player_directory", "user_id=eq." + ana.id, ana)[0]["display_name"], "Linebreak and a ve");
    EXPECT_EQ(Game("GET", "/me", ana.access).body["user"]["display_name"], "Linebreak and a ve");
    EXPECT_EQ(Rest("POST", "player_directory", "", json{{"user_id", ana.id}, {"display_name", "x"}}, ana).status, 409)
        << "every account has its row: only the upsert writes it";
}

TEST_F(HostedTablesTest, SquadRowRules)
{
    const Account lead = SignUp("lead@example.org");
    const Account mate = SignUp("mate@example.org");
    const Account stranger = SignUp("stranger@example.org");
    BeFriends(lead, mate);

    // The representation is requested because the new squad's id is only known from the returned
    // row, which comes inside an array.
    const auto created = Rest("POST", "squads", "", json{{"leader_user_id", lead.id}}, lead, "return=representation");
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string squadId = Json(created)[0]["id"];
    EXPECT_EQ(Json(created)[0]["leader_user_id"], lead.id);
    const json leadJoins = {{"squad_id", squadId}, {"user_id", lead.id}, {"is_ready", false}};
    EXPECT_EQ(Rest("POST", "squad_members", "", json{{"squad_id", squadId}, {"user_id", stranger.id}}, stranger).status,
              403)
        << "joining uninvited";
    ASSERT_EQ(Rest("POST", "squad_members", "", leadJoins, lead, "return=minimal").status, 201)
        << "the leader founds its empty squad";

    const json invite = {{"squad_id", squadId}, {"inviter_user_id", lead.id}, {"invitee_user_id", mate.id},
                         {"status", "pending"}};
    // Copies of the valid invitation differ from it in one field, so each refusal can be tied to
    // that field.
    json forged = invite;
    forged["inviter_user_id"] = mate.id;
    EXPECT_EQ(Rest("POST", "squad_invites", "", forged, lead).status, 403) << "the inviter is the caller";
    json notAFriend = invite;
    notAFriend["invitee_user_id"] = stranger.id;
    EXPECT_EQ(Rest("POST", "squad_invites", "", notAFriend, lead).status, 403) << "the game's friends-only rule";
    ASSERT_EQ(Rest("POST", "squad_invites", "", invite, lead, "return=minimal").status, 201);

    const auto pending = Rows("squad_invites", "invitee_user_id=eq." + mate.id + "&status=eq.pending&select=*", mate);
    ASSERT_EQ(pending.size(), 1u);
    const std::string inviteId = pending[0]["id"];
    EXPECT_EQ(pending[0]["inviter_user_id"], lead.id);
    EXPECT_FALSE(pending[0]["expires_at"].get<std::string>().empty());
    // Lead sent this invitation, yet may not list by another player's invitee id.
    EXPECT_EQ(Rest("GET", "squad_invites", "invitee_user_id=eq." + mate.id, nullptr, lead).status, 403);
    EXPECT_EQ(Rest("PATCH", "squad_invites", "id=eq." + inviteId, json{{"status", "accepted"}}, lead).status, 403)
        << "only the invitee answers";
    // Three refusals are told apart: 403 for the wrong caller, 400 for a status that is no answer,
    // and 409 for an invitation already answered.
    EXPECT_EQ(Rest("PATCH", "squad_invites", "id=eq." + inviteId, json{{"status", "pending"}}, mate).status, 400);
    ASSERT_EQ(Rest("PATCH", "squad_invites", "id=eq." + inviteId, json{{"status", "accepted"}}, mate).status, 204);
    EXPECT_EQ(Rest("PATCH", "squad_invites", "id=eq." + inviteId, json{{"status", "declined"}}, mate).status, 409)
        << "answered once";
    const json mateJoins = {{"squad_id", squadId}, {"user_id", mate.id}, {"is_ready", false}};
    // Accepting didn't add a member; the invitee still has to insert the membership row, and that
    // insert uses up the invitation.
    ASSERT_EQ(Rest("POST", "squad_members", "", mateJoins, mate).status, 201);

    const auto members = Rows("squad_members", "squad_id=eq." + squadId + "&select=squad_id,user_id,is_ready", mate);
    ASSERT_EQ(members.size(), 2u);
    // The query names no order, so this relies on the default order listing the founder before the
    // later member.
    EXPECT_EQ(members[0]["user_id"], lead.id);
    EXPECT_EQ(Rest("GET", "squad_members", "squad_id=eq." + squadId, nullptr, stranger).status, 403)
        << "reading another squad";
    EXPECT_EQ(Game("GET", "/squads/current", mate.access).body["squad"]["id"], squadId) << "one set of squads";

    const std::string mine = "squad_id=eq." + squadId + "&user_id=eq." + mate.id;
    // Mate belongs to the same squad, so this refusal comes from the row's owner and not from
    // squad access.
    EXPECT_EQ(Rest("PATCH", "squad_members", "squad_id=eq." + squadId + "&user_id=eq." + lead.id,
                   json{{"is_ready", true}}, mate)
                  .status,
              403)
        << "another player's ready flag";
    ASSERT_EQ(Rest("PATCH", "squad_members", mine, json{{"is_ready", true}}, mate).status, 204);
    EXPECT_TRUE(Rows("squad_members", mine, mate)[0]["is_ready"].get<bool>());

    // Leaving and coming back needs a new invitation: an accepted one is good for one membership.
    ASSERT_EQ(Rest("DELETE", "squad_members", mine, nullptr, mate).status, 204);
    // The invitation is still marked accepted, so its status alone must not be enough to let the
    // player back in.
    EXPECT_EQ(Rest("POST", "squad_members", "", mateJoins, mate).status, 403);
    EXPECT_EQ(Rest("DELETE", "squad_members", mine, nullptr, mate).status, 404) << "not in it any more";

    // A declined invitation admits nobody.
    ASSERT_EQ(Rest("POST", "squad_invites", "", invite, lead).status, 201);
    // The first invitation is no longer pending, so the filter leaves the new one as row 0.
    const std::string second = Rows("squad_invites", "invitee_user_id=eq." + mate.id + "&status=eq.pending", mate)[0]["id"];
    ASSERT_EQ(Rest("PATCH", "squad_invites", "id=eq." + second, json{{"status", "declined"}}, mate).status, 204);
    EXPECT_EQ(Rest("POST", "squad_members", "", mateJoins, mate).status, 403);

    // A memberless squad goes when its leader creates another.
    const auto spare = Json(Rest("POST", "squads", "", json{{"leader_user_id", mate.id}}, mate, "return=representation"));
    // Mate never inserted a membership into the first squad, so it is still empty when the second
    // is created and its row must be gone afterwards.
    ASSERT_EQ(Rest("POST", "squads", "", json{{"leader_user_id", mate.id}}, mate).status, 201);
    EXPECT_TRUE(host_->Db().Query("SELECT 1 FROM squads WHERE id = ?", {spare[0]["id"].get<std::string>()}).empty());
}

} // namespace
} // namespace Zor::Backend::Service
