#include "platform/InternetClient.h"

#include <gtest/gtest.h>

using platform::CrackUrl;

TEST(CrackUrl, SplitsEveryPart)
{
    const auto parts = CrackUrl("https://user:pass@example.org:8443/dir/page.htm?q=1#top");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->Scheme, "https");
    EXPECT_EQ(parts->HostName, "example.org");
    EXPECT_EQ(parts->Port, 8443);
    EXPECT_EQ(parts->UserName, "user");
    EXPECT_EQ(parts->Password, "pass");
    EXPECT_EQ(parts->UrlPath, "/dir/page.htm");
    EXPECT_EQ(parts->ExtraInfo, "?q=1#top");
}

TEST(CrackUrl, PortDefaultsToTheSchemes)
{
    EXPECT_EQ(CrackUrl("http://example.org/")->Port, 80);
    EXPECT_EQ(CrackUrl("https://example.org/")->Port, 443);
    EXPECT_EQ(CrackUrl("ftp://example.org/")->Port, 21);
}

TEST(CrackUrl, EscapesAreUndone)
{
    const auto parts = CrackUrl("http://example.org/a%20b/c?q=a%20b&c=+#%78");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->UrlPath, "/a b/c");
    EXPECT_EQ(parts->ExtraInfo, "?q=a b&c=+#x");
}

TEST(CrackUrl, AddressWithoutPathHasTheRoot)
{
    const auto parts = CrackUrl("http://example.org");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->UrlPath, "/");
    EXPECT_EQ(parts->ExtraInfo, "");
    EXPECT_EQ(parts->UserName, "");
}

TEST(CrackUrl, DotSegmentsStayAsGiven)
{
    EXPECT_EQ(CrackUrl("http://example.org/a/../b")->UrlPath, "/a/../b");
}

TEST(CrackUrl, AddressesWithoutSchemeOrHostAreRefused)
{
    EXPECT_FALSE(CrackUrl("example.org/page"));
    EXPECT_FALSE(CrackUrl("http://"));
    EXPECT_FALSE(CrackUrl("http://example.org:99999/"));
    EXPECT_FALSE(CrackUrl(""));
}

TEST(CrackUrl, AddressLiteralLosesItsBrackets)
{
    const auto parts = CrackUrl("http://[::1]:8080/x");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->HostName, "::1");
    EXPECT_EQ(parts->Port, 8080);
}

TEST(CrackUrl, FileAddressGivesItsPath)
{
    const auto parts = CrackUrl("file:///tmp/some%20file.txt");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->Scheme, "file");
    EXPECT_EQ(parts->UrlPath, "/tmp/some file.txt");
    EXPECT_EQ(parts->Port, 0);
}

TEST(CrackUrl, BrokenEscapesStayAsTheyAre)
{
    const auto parts = CrackUrl("http://example.org/100%/x%4?y=%zz%4");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->UrlPath, "/100%/x%4");
    EXPECT_EQ(parts->ExtraInfo, "?y=%zz%4");
}

TEST(CrackUrl, BlanksInTheAddressAreKept)
{
    const auto parts = CrackUrl("http://example.org/a b?c d");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->UrlPath, "/a b");
    EXPECT_EQ(parts->ExtraInfo, "?c d");
}
