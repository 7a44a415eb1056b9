#include "core/HubHelpers.h"

#include <gtest/gtest.h>

TEST (HubHelpers, CompareVersions)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.2.3", "1.2.3", 0},
        {"1.2", "1.2.0.0", 0},
        {"1.2.9", "1.2.10", -1},
        {"2.0", "1.99.99", 1},
        {" V1.5 ", "v1.4", 1},
        {"1.0-beta", "1.0", 0},
        {"1.x", "1.0", 0},
        {"", "0", 0},
        {"", "0.0.1", -1},
        {"0.13.9.14", "0.13.10", -1},
        {"99999999999999999999999", "1", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (hub::compareVersions (c.a, c.b), c.expected);
        EXPECT_EQ (hub::compareVersions (c.b, c.a), -c.expected);
    }
}

TEST (HubHelpers, HasUsableUrl)
{
    EXPECT_TRUE (hub::hasUsableUrl ("https://example.test/file.zip"));
    EXPECT_TRUE (hub::hasUsableUrl ("  HTTP://example.test  "));

    for (auto* unusable : {"", "   ", "#", " # ", "ftp://example.test", "javascript:alert(1)", "/relative"})
    {
        SCOPED_TRACE (unusable);
        EXPECT_FALSE (hub::hasUsableUrl (unusable));
    }
}

TEST (HubHelpers, DescribeSizeIsUpperCase)
{
    EXPECT_EQ (hub::describeSize (12 * 1024 * 1024 + 512 * 1024), "12.5 MB");
    EXPECT_EQ (hub::describeSize (100), "100 BYTES");
}
