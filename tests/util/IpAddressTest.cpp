#include "util/IpAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

TEST(IpAddress, OrdersAndTextsAgree) {
    const CIpAddress a(192, 168, 1, 20);
    EXPECT_EQ("192.168.1.20", a.ToString());
    EXPECT_EQ(0xC0A80114u, a.HostOrder());
    // htonl gives the expected value on little-endian and big-endian machines alike, which a
    // literal would not.
    EXPECT_EQ(htonl(0xC0A80114u), a.NetworkOrder());
    EXPECT_EQ(a, CIpAddress::FromHostOrder(0xC0A80114u));
    EXPECT_EQ(a, CIpAddress::FromNetworkOrder(htonl(0xC0A80114u)));
    EXPECT_EQ("0.0.0.0", CIpAddress().ToString());
    EXPECT_TRUE(CIpAddress().IsZero());
    EXPECT_FALSE(a.IsZero());
}

TEST(IpAddress, CompareIsUnsignedOnTheHostValue) {
    // 200.x is above 10.x although its signed 32-bit value is negative.
    EXPECT_EQ(1, CIpAddress(200, 0, 0, 1).Compare(CIpAddress(10, 0, 0, 1)));
    EXPECT_EQ(-1, CIpAddress(10, 0, 0, 1).Compare(CIpAddress(10, 0, 0, 2)));
    EXPECT_EQ(0, CIpAddress(10, 0, 0, 1).Compare(CIpAddress(10, 0, 0, 1)));
}

TEST(IpAddress, ClassesByFirstOctet) {
    struct Case {
        uint8_t first;
        char cls;
    };
    // Both ends of each class range, so a boundary off by one shows: 191 must be B and 192 already
    // C.
    for (const Case& c : {Case{0, 'A'}, Case{127, 'A'}, Case{128, 'B'}, Case{191, 'B'},
                          Case{192, 'C'}, Case{223, 'C'}, Case{224, 'D'}, Case{239, 'D'},
                          Case{240, 'E'}, Case{255, 'E'}}) {
        const CIpAddress ip(c.first, 1, 2, 3);
        const char got = ip.IsClassA()   ? 'A'
                         : ip.IsClassB() ? 'B'
                         : ip.IsClassC() ? 'C'
                         : ip.IsClassD() ? 'D'
                                         : (ip.IsClassE() ? 'E' : '?');
        EXPECT_EQ(c.cls, got) << int(c.first);
    }
}

TEST(IpAddress, TextParsingAcceptsOnlyFourOctets) {
    // Starts with a real address so that the loop can show a refused text leaving the old value in
    // place.
    CIpAddress ip(1, 2, 3, 4);
    for (const char* bad : {"", "1.2.3", "1.2.3.256", "1.2.3.4x", "a.b.c.d", "1.2.3.4.5"}) {
        EXPECT_FALSE(ip.SetFromText(bad)) << bad;
        EXPECT_EQ("1.2.3.4", ip.ToString());
    }
    EXPECT_TRUE(ip.SetFromText("10.0.0.254"));
    EXPECT_EQ("10.0.0.254", ip.ToString());
}

TEST(IpAddress, Leading255) {
    EXPECT_TRUE(CIpAddress(255, 255, 255, 255).IsAllOnes());
    EXPECT_TRUE(CIpAddress(255, 255, 0, 0).HasLeading255(2));
    EXPECT_FALSE(CIpAddress(255, 255, 0, 0).HasLeading255(3));
    EXPECT_FALSE(CIpAddress(255, 255, 255, 0).IsAllOnes());
}
