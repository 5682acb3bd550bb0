#include "platform/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A program that ran and failed, however it ended, is told apart from one
// that never ran.
TEST(RunProgram, ExitCodesSignalsAndProgramsThatNeverRan) {
    struct Case {
        std::vector<std::string> argv;
        int result;
        const char* why;  // how the reason begins; "" when none is given
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 0"}, 0, ""},
        {{"sh", "-c", "exit 3"}, 3, ""},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15, "/bin/sh ended by signal 15"},
        {{"/bin/sh", "-c", "kill -KILL $$"}, 128 + 9, "/bin/sh ended by signal 9"},
        {{"/nonexistent/setup.exe"}, -1, "cannot start /nonexistent/setup.exe"},
        {{"zv-no-such-program"}, -1, "cannot start zv-no-such-program"},
        {{}, -1, "no program given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? std::string("(none)") : c.argv.back());
        std::string why;
        EXPECT_EQ(c.result, RunProgram(c.argv, &why));
        EXPECT_EQ(0u, why.rfind(c.why, 0)) << why;
    }
}
