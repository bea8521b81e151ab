/*
 * Checks that a stored hash carries all that Verify needs, and that damaged texts are refused
 * without an exception. The hashers use tiny costs (N = 16 or 32) to keep the runs short.
 */
#include "backend/service/PasswordHasher.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

TEST(PasswordHasherTest, HashesKeepTheirParametersAndSalt)
{
    const PasswordHasher cheap(PasswordHasher::Cost{4, 8, 1});
    const std::string first = cheap.Hash("correct horse");
    const std::string second = cheap.Hash("correct horse");
    EXPECT_NE(first, second) << "a fresh salt each time";
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(first.rfind("scrypt$4$8$1$", 0), 0u) << first;
    EXPECT_TRUE(cheap.Verify("correct horse", first));
    EXPECT_FALSE(cheap.Verify("correct horsE", first));
    EXPECT_FALSE(cheap.Verify("", first));

    // A hasher with another cost still reads the older hash by its stored parameters.
    const PasswordHasher dearer(PasswordHasher::Cost{5, 8, 1});
    EXPECT_TRUE(dearer.Verify("correct horse", first));
    EXPECT_EQ(dearer.Hash("x").rfind("scrypt$5$8$1$", 0), 0u);
}

TEST(PasswordHasherTest, MalformedStoredTextsNeverMatch)
{
    // Among the texts below, log2 N = 40 is over the limit of 20, the added "$" makes a seventh
    // part, and cutting four characters leaves less than a 32-byte key.
    const PasswordHasher hasher(PasswordHasher::Cost{4, 8, 1});
    const std::string good = hasher.Hash("pw");
    for (const std::string& stored : {std::string(""), std::string("pw"), std::string("scrypt$4$8$1$$"),
                                     std::string("bcrypt$4$8$1$AAAA$AAAA"), std::string("scrypt$40$8$1$AAAA$AAAA"),
                                     std::string("scrypt$x$8$1$AAAA$AAAA"), good + "$", good.substr(0, good.size() - 4)}) {
        EXPECT_FALSE(hasher.Verify("pw", stored)) << stored;
    }
    EXPECT_NO_THROW(hasher.Burn("pw"));
}

} // namespace
} // namespace Zor::Backend::Service
