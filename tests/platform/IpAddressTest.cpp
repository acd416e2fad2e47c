/*
 * Runs IsValidIpAddress over a table of texts: it accepts four runs of digits joined by single
 * dots, each at most three digits long and at most 255.
 */
#include <gtest/gtest.h>

#include "platform/IpAddress.h"

namespace {

TEST(IpAddress, FourDottedPartsOfAtMost255)
{
    struct Case
    {
        const char* pszText;
        bool bValid;
    };
    // Leading zeros are allowed while a part stays within three digits: 010 passes, but 0255 fails
    // although its value is 255.
    const Case kCases[] = {
        {"192.168.1.1", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"010.001.0.00", true},
        {"", false},
        {"192.168.1", false},
        {"1.2.3.4.5", false},
        {"1.2.3.4.", false},
        {"1..2.3", false},
        {".1.2.3", false},
        {"1.2.3.256", false},
        {"1.2.3.a", false},
        {"1.2.3. 4", false},
        {"1.2.3.4 ", false},
        {"-1.2.3.4", false},
        // Parts are read without overflow: a long part is refused, whatever its digits.
        {"1.2.3.0255", false},
        {"1.2.3.4294967297", false},
        {"1.2.3.99999999999999999999", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsValidIpAddress(c.pszText), c.bValid) << '"' << c.pszText << '"';
}

} // namespace
