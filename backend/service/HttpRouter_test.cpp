/*
 * Checks route choice and path decoding on the router alone, with tables of inputs and no
 * connection or thread involved.
 */
#include "backend/service/HttpRouter.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

HttpResponse Text(std::string body)
{
    HttpResponse response;
    response.body() = std::move(body);
    return response;
}

TEST(HttpRouterTest, LongestPrefixOnSegmentBoundariesAndDecodedPaths)
{
    HttpRouter router;
    // Each handler answers with its route's name, so the body reveals which route was found.
    const auto named = [](std::string name) {
        return [name](const HttpRequest&, const std::string&) { return Text(name); };
    };
    router.Add("/api/v1", HttpRouter::Runs::OnStorePool, named("api"));
    router.Add("/api/v1/admin", HttpRouter::Runs::OnIoThread, named("admin"));
    const struct {
        // "/api/v1/adminx" falls back to "api" because the longer prefix does not end at a segment
        // boundary there.
        const char* path;
        const char* route; // "" for none
    } cases[] = {
        {"/api/v1", "api"},       {"/api/v1/", "api"},          {"/api/v1/me", "api"},
        {"/api/v1x", ""},         {"/api/v1/admin/x", "admin"}, {"/api/v1/adminx", "api"},
        {"/", ""},                {"", ""},
    };
    for (const auto& c : cases) {
        const auto* route = router.Find(c.path);
        EXPECT_EQ(route ? route->handler({}, {}).body() : std::string(), c.route) << c.path;
    }
    EXPECT_EQ(router.Refuse(404).result_int(), 404u);

    const struct {
        // Covers a query that must stay out of the result, bytes above 0x7f in either hex case,
        // and truncated or non-hex escapes that must survive unchanged.
        const char* target;
        std::string path;
    } targets[] = {
        {"/a%20b?x=%41", "/a b"}, {"/a%0Ab", "/a\nb"}, {"/%ff%FE", "/\xff\xfe"}, {"/bad%2", "/bad%2"},
        {"/bad%zz", "/bad%zz"},   {"/p%2Fq", "/p/q"},   {"/plain", "/plain"},
    };
    for (const auto& t : targets) {
        EXPECT_EQ(HttpRouter::DecodePath(t.target), t.path) << t.target;
    }
}

} // namespace
} // namespace Zor::Backend::Service
