/*
 * Checks how settings come about: built-in defaults stand until key=value lines from a file
 * replace them, and environment variables decide where that file is looked for. Load comes before
 * the getters are read.
 */
#include "util/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string TempFile(const std::string& text) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array. The caller
    // removes the file.
    char path[] = "/tmp/zvsettingsXXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(Settings, DefaultsStandWhenNothingIsConfigured) {
    CSettings settings;
    // A missing file counts as success and leaves the defaults in place.
    EXPECT_TRUE(settings.Load("/nonexistent/zuvo/setupwizard.conf"));
    EXPECT_EQ("qxwn", settings.DefaultDevicePassword());
    EXPECT_EQ("https://register.zuvo.example/", settings.RegistrationUrl());
    EXPECT_TRUE(settings.MakerUrl().empty());
    EXPECT_FALSE(settings.Copyright().empty());
}

TEST(Settings, FileValuesReplaceDefaultsAndOddLinesAreIgnored) {
    // Blanks and the trailing \r are trimmed, and only the first equals sign splits a line, so
    // "?a=b" stays in the URL.
    const std::string path = TempFile(
        "# a comment\n"
        "  device.default_password =  s3cret  \n"
        "line without equals sign\n"
        "= no key\n"
        "web.registration_url=https://example.org/reg?a=b\r\n");
    CSettings settings;
    EXPECT_TRUE(settings.Load(path));
    EXPECT_EQ("s3cret", settings.DefaultDevicePassword());
    EXPECT_EQ("https://example.org/reg?a=b", settings.RegistrationUrl());
    EXPECT_EQ("", settings.Get(""));
    std::filesystem::remove(path);
}

TEST(Settings, PathFollowsTheEnvironment) {
    // This variable wins over the directories tried below.
    setenv("ZUVO_SETTINGS", "/tmp/explicit.conf", 1);
    EXPECT_EQ("/tmp/explicit.conf", CSettings::DefaultPath());
    unsetenv("ZUVO_SETTINGS");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ("/tmp/xdg/zuvo/setupwizard.conf", CSettings::DefaultPath());
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ("/home/someone/.config/zuvo/setupwizard.conf", CSettings::DefaultPath());
    unsetenv("XDG_CONFIG_HOME");
}
