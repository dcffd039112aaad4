#include "transfer/acURL.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseURLTest, AnAddressWithoutSchemeIsHttpOnPortEighty)
{
    TacURLParts parts;
    ASSERT_TRUE(ParseURL("translate.example/page?x=1", parts));
    EXPECT_EQ(parts.Scheme, "http");
    EXPECT_EQ(parts.HostName, "translate.example");
    EXPECT_EQ(parts.Port, 80);
    EXPECT_EQ(parts.URLPath, "/page");
    EXPECT_EQ(parts.ExtraInfo, "?x=1");
}

TEST(ParseURLTest, HttpsWithoutPortUsesFourFourThree)
{
    TacURLParts parts;
    ASSERT_TRUE(ParseURL("https://translate.example/", parts));
    EXPECT_EQ(parts.Scheme, "https");
    EXPECT_EQ(parts.Port, 443);
}

TEST(ParseURLTest, CredentialsAndEscapesAreUndone)
{
    TacURLParts parts;
    ASSERT_TRUE(ParseURL("http://us%65r:p%40ss@host:8080/a%20b?q=a%20b&c=+#frag", parts));
    EXPECT_EQ(parts.UserName, "user");
    EXPECT_EQ(parts.Password, "p@ss");
    EXPECT_EQ(parts.Port, 8080);
    EXPECT_EQ(parts.URLPath, "/a b");
    EXPECT_EQ(parts.ExtraInfo, "?q=a b&c=+#frag");
}

TEST(ParseURLTest, FailureLeavesThePartsUnchanged)
{
    TacURLParts parts;
    parts.HostName = "kept";
    EXPECT_FALSE(ParseURL("http://[broken", parts));
    EXPECT_EQ(parts.HostName, "kept");
    EXPECT_FALSE(ParseURL("http://" + std::string(300, 'h') + "/", parts));
    EXPECT_EQ(parts.HostName, "kept");
}

TEST(URLEncodeTest, EscapesExactlyTheListedBytes)
{
    EXPECT_EQ(URLEncode("?q=a b&c=+#x"), "?q=a%20b&c=%2B%23x");
    EXPECT_EQ(URLEncode("%*<>"), "%25%2A%3C%3E");
    EXPECT_EQ(URLEncode(std::string("\x01\x1F\x7F\x80\xFF", 5)), "%01%1F\x7F%80%FF");
    EXPECT_EQ(URLEncode("azAZ09&=?/:;-_.~!$'(),@[]"), "azAZ09&=?/:;-_.~!$'(),@[]");
}

TEST(URLNamesTest, HostAndFileNames)
{
    EXPECT_EQ(URLToHostName("https://translate.example:8443/dir/page.htm"), "translate.example");
    EXPECT_EQ(URLToFileName("https://translate.example/dir/page.htm?x=1"), "page.htm");
    EXPECT_EQ(URLToFileName("http://host/dir/"), "");
    EXPECT_EQ(URLToFileName("http://host"), "");
}

} // namespace
