/*
 * Checks how a failed Affirm turns into a CAffirmException that carries errno, and how ReportError
 * passes a registry exception to the callback set with SetErrorReporter but keeps an affirmation
 * away from it. That callback is shared state that captures locals of the test, so it is cleared
 * with nullptr before each test ends.
 */
#include "util/ErrorException.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "util/RegistryBackend.h"

TEST(Affirm, TrueConditionRaisesNothingAndReadsNoError) {
    int reports = 0;
    SetErrorReporter([&](const CErrorException&, unsigned int) { return ++reports; });
    errno = EINVAL;
    EXPECT_NO_THROW(Affirm(true, "never", "Test", 1, true));
    EXPECT_EQ(0, reports);
    SetErrorReporter(nullptr);
}

TEST(Affirm, FalseConditionThrowsOnlyWhenAskedAndShowsNothing) {
    int reports = 0;
    SetErrorReporter([&](const CErrorException&, unsigned int) { return ++reports; });
    EXPECT_NO_THROW(Affirm(false, "quiet", "Test", 2, false));
    // Set right before the call, since the exception takes its error code from errno at that
    // moment.
    errno = ENOENT;
    try {
        Affirm(false, "CComDB::ClaimPort()", "ComDB", 42, true);
        FAIL() << "no throw";
    } catch (const CAffirmException& e) {
        EXPECT_EQ(static_cast<uint32_t>(ENOENT), e.m_dwError);
        EXPECT_EQ("CComDB::ClaimPort()", e.m_strMessage);
        EXPECT_STREQ("ComDB", e.m_pszFile);
        EXPECT_EQ(42, e.m_nLine);
        std::string text;
        EXPECT_TRUE(e.GetSystemErrorText(text));
        EXPECT_EQ("No such file or directory", text);  // errno, not a registry code
        // The reporter would return 1 on its first call as well, so the zero count below is what
        // shows that it was bypassed.
        EXPECT_EQ(1, e.ReportError(REPORT_ICON_ERROR));
    }
    EXPECT_EQ(0, reports);  // an affirmation never reaches the reporter
    SetErrorReporter(nullptr);
}

TEST(ErrorException, FieldsCopyAndTexts) {
    const CRegistryException original(REGISTRY_FILE_NOT_FOUND, nullptr, "RegistryKey", 7);
    const CRegistryException copy = original;
    std::string text;
    EXPECT_FALSE(copy.GetMessageText(text));  // a null message is empty
    EXPECT_TRUE(copy.GetSystemErrorText(text));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(7, copy.m_nLine);
    int seen = 0;
    SetErrorReporter([&](const CErrorException& e, unsigned int) {
        seen = e.m_nLine;
        return 6;
    });
    // The reporter's own return value comes back to the caller; with no reporter set the result is
    // 0.
    EXPECT_EQ(6, copy.ReportError());
    EXPECT_EQ(7, seen);
    SetErrorReporter(nullptr);
    EXPECT_EQ(0, copy.ReportError());
}
