// The simulator refuses the machine's own network namespace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "sim/SimSafety.h"

using namespace zvsim;

TEST(SimSafety, RefusesTheNamespaceOfProcessOne) {
    // Both names lead to the same namespace file: as if we ran beside process 1.
    const CSimSafety same = CheckNamespace("/proc/self/ns/net", "/proc/self/ns/net", "1");
    EXPECT_FALSE(same.allowed);
    EXPECT_NE(std::string::npos, same.message.find("machine's own network namespace"));
}

TEST(SimSafety, AllowsAnotherNamespace) {
    char path[] = "/tmp/zvsim-ns-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // A file of its own stands in for process 1's different namespace.
    EXPECT_TRUE(CheckNamespace(path, "/proc/self/ns/net", nullptr).allowed);
    std::remove(path);
}

TEST(SimSafety, WithoutSightOfProcessOneTheLabMustVouch) {
    const char* hidden = "/nonexistent/1/ns/net";
    EXPECT_TRUE(CheckNamespace(hidden, "/proc/self/ns/net", "1").allowed);
    for (const char* flag : {static_cast<const char*>(nullptr), "", "0", "yes"}) {
        const CSimSafety refused = CheckNamespace(hidden, "/proc/self/ns/net", flag);
        EXPECT_FALSE(refused.allowed) << (flag ? flag : "unset");
        EXPECT_NE(std::string::npos, refused.message.find("tests/lab"));
        EXPECT_NE(std::string::npos, refused.message.find("ZV_LAB=1"));
    }
}
