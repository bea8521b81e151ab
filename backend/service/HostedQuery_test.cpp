/*
 * Checks the query and "Prefer" parsers through their public Parse functions, with no database or
 * server. The first test covers accepted forms and the fields they fill, the second refused forms
 * and the wording of a refusal, the third the header.
 */
#include "backend/service/HostedQuery.h"

#include "backend/service/ApiError.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

TEST(HostedQueryTest, ReadsTheClientsQueries)
{
    const auto rooms = HostedQuery::Parse("user_id=eq.u%201&select=match_id&order=joined_at.desc&limit=1");
    ASSERT_EQ(rooms.filters.size(), 1u);
    EXPECT_EQ(rooms.filters[0].column, "user_id");
    EXPECT_EQ(rooms.filters[0].op, HostedQuery::Op::Eq);
    EXPECT_EQ(rooms.filters[0].value, "u 1");
    EXPECT_EQ(rooms.select, std::optional<std::vector<std::string>>({"match_id"}));
    ASSERT_TRUE(rooms.order);
    EXPECT_EQ(rooms.order->column, "joined_at");
    EXPECT_TRUE(rooms.order->descending);
    EXPECT_EQ(rooms.limit, std::optional<int>(1));

    // "%5C%2A" decodes to a backslash and a star. The parser keeps the backslash, since the
    // pattern is interpreted later, by the table code.
    const auto search = HostedQuery::Parse("display_name=ilike.a%5C%2Ab%26c%3Dd&select=user_id,display_name");
    ASSERT_EQ(search.filters.size(), 1u);
    EXPECT_EQ(search.filters[0].op, HostedQuery::Op::Ilike);
    EXPECT_EQ(search.filters[0].value, "a\\*b&c=d") << "escaped '&' and '=' stay inside the value";
    EXPECT_EQ(search.select->size(), 2u);

    const auto all = HostedQuery::Parse("invitee_user_id=eq.u&status=eq.pending&select=*");
    EXPECT_FALSE(all.select) << "'*' is every column";
    EXPECT_EQ(all.filters.size(), 2u);
    EXPECT_EQ(HostedQuery::Parse("on_conflict=user_id").onConflict, std::optional<std::string>("user_id"));
    EXPECT_EQ(HostedQuery::Parse("id=eq.").filters[0].value, "") << "an empty value is a value";
    // A sort column without a direction is ascending.
    EXPECT_FALSE(HostedQuery::Parse("order=key").order->descending);
}

TEST(HostedQueryTest, RefusesEverythingElse)
{
    // The cases cover unknown operators, limits just outside 1 to 100, bad column names, repeated
    // names and broken escapes. The last one decodes to "a,b;" before the list is split, so its
    // second column is "b;" and fails on the semicolon.
    const char* refused[] = {
        "user_id=gt.5",        "user_id=eq.a&user_id=eq.b", "limit=0",           "limit=101",
        "limit=1x",            "order=a.sideways",          "select=a,,b",       "select=",
        "User_Id=eq.x",        "a;drop=eq.1",               "user_id",           "=eq.1",
        "user_id=eq.%zz",      "user_id=eq.%4",             "on_conflict=a-b",   "order=",
        "user_id=not.eq.1",    "select=a%2Cb%3B",
    };
    // Printing the query on failure tells which entry was accepted.
    for (const char* query : refused) {
        EXPECT_THROW(HostedQuery::Parse(query), ApiError) << query;
    }
    try {
        HostedQuery::Parse("secret_value=gt.hunter2");
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status, 400);
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << "refusals never repeat a value";
    }
}

TEST(HostedQueryTest, PreferForms)
{
    EXPECT_TRUE(HostedPrefer::Parse("return=representation").representation);
    // Two items in one header set separate flags, whatever their order.
    const auto upsert = HostedPrefer::Parse("resolution=merge-duplicates,return=minimal");
    EXPECT_TRUE(upsert.mergeDuplicates);
    EXPECT_FALSE(upsert.representation);
    EXPECT_FALSE(HostedPrefer::Parse("").mergeDuplicates);
    // Known names with unknown values are refused, not ignored.
    EXPECT_THROW(HostedPrefer::Parse("return=headers-only"), ApiError);
    EXPECT_THROW(HostedPrefer::Parse("resolution=ignore-duplicates"), ApiError);
}

} // namespace
} // namespace Zor::Backend::Service
