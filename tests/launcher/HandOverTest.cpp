// The real launcher program, copied into a scratch folder beside a stub
// wizard that writes down the arguments it got.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shell built-ins only: PATH holds just the test's own folder.
// Writes each argument ended by a NUL, after a pause, so that the file being
// there when the launcher has ended shows that the launcher waited.
const char STUB_WIZARD[] =
    "#!/bin/sh\n"
    "/bin/sleep 0.2\n"
    "out=\"${0%/*}/argv.bin\"\n"
    ": > \"$out\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n";

void WriteExecutable(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitNul(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    return parts;
}

class HandOver : public ::testing::Test {
protected:
    fs::path m_root;
    fs::path m_app;   // the launcher and, usually, the wizard
    fs::path m_bin;   // a folder on PATH
    fs::path m_cwd;   // the launcher's current folder
    std::string m_out, m_err;

    void SetUp() override {
        char name[] = "/tmp/zvrunwiz-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_root = name;
        m_app = m_root / "app";
        m_bin = m_root / "bin";
        m_cwd = m_root / "cwd";
        for (const fs::path& dir : {m_app, m_bin, m_cwd}) {
            fs::create_directory(dir);
        }
        fs::copy_file(ZVRUNWIZ_PATH, m_app / "zvrunwiz");
        // A desktop that can open web addresses.
        WriteExecutable(m_bin / "xdg-open", "#!/bin/sh\nexit 0\n");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Runs the copied launcher with PATH set to path; its exit code.
    int Launch(const std::vector<std::string>& args, const std::string& path) {
        std::vector<std::string> argv{(m_app / "zvrunwiz").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (std::string& a : argv) {
            cargv.push_back(a.data());
        }
        cargv.push_back(nullptr);
        std::string pathVar = "PATH=" + path;
        char* envp[] = {pathVar.data(), nullptr};
        const std::string outFile = (m_root / "stdout").string();
        const std::string errFile = (m_root / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Started from another folder, so that "beside the launcher" is not "here".
        posix_spawn_file_actions_addchdir_np(&actions, m_cwd.c_str());
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            return -100;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        m_out = ReadFile(m_root / "stdout");
        m_err = ReadFile(m_root / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -200;
    }
};

TEST_F(HandOver, WizardBesideTheLauncherGetsEachArgumentAsReceived) {
    WriteExecutable(m_app / "zvcfgwiz", STUB_WIZARD);
    // A second wizard on PATH must lose against the one beside the launcher.
    WriteExecutable(m_bin / "zvcfgwiz", "#!/bin/sh\n: > \"${0%/*}/decoy\"\n");
    const std::vector<std::string> args{"/debug", "two words", "$(touch pwned)", "it's", "", "/5"};
    EXPECT_EQ(Launch(args, m_bin.string()), 0);
    EXPECT_EQ(m_err, "");
    EXPECT_EQ(m_out, "");
    EXPECT_EQ(SplitNul(ReadFile(m_app / "argv.bin")), args);
    EXPECT_FALSE(fs::exists(m_bin / "decoy"));
    EXPECT_FALSE(fs::exists(m_cwd / "pwned"));
}

TEST_F(HandOver, SingleDebugAndNoArguments) {
    WriteExecutable(m_app / "zvcfgwiz", STUB_WIZARD);
    EXPECT_EQ(Launch({"/debug"}, m_bin.string()), 0);
    EXPECT_EQ(SplitNul(ReadFile(m_app / "argv.bin")), std::vector<std::string>{"/debug"});
    fs::remove(m_app / "argv.bin");
    EXPECT_EQ(Launch({}, m_bin.string()), 0);
    ASSERT_TRUE(fs::exists(m_app / "argv.bin"));
    EXPECT_TRUE(SplitNul(ReadFile(m_app / "argv.bin")).empty());
}

TEST_F(HandOver, WizardOnPathWhenNoneBeside) {
    WriteExecutable(m_bin / "zvcfgwiz", STUB_WIZARD);
    EXPECT_EQ(Launch({"/debug", "x"}, m_bin.string()), 0);
    EXPECT_EQ(m_err, "");
    EXPECT_EQ(SplitNul(ReadFile(m_bin / "argv.bin")), (std::vector<std::string>{"/debug", "x"}));
}

TEST_F(HandOver, BannerAndNoStartForHelpOrBareWords) {
    WriteExecutable(m_app / "zvcfgwiz", STUB_WIZARD);
    for (const char* arg : {"/?", "abc"}) {
        EXPECT_EQ(Launch({arg}, m_bin.string()), 0);
        EXPECT_EQ(m_out, "\nZuvo Device Setup Wizard\nVersion 1.7.46.0\nCopyright (c) 2026 Zuvo. All rights reserved.\n")
            << arg;
        EXPECT_EQ(m_err, "") << arg;
        EXPECT_FALSE(fs::exists(m_app / "argv.bin")) << arg;
    }
}

TEST_F(HandOver, MissingWizardShowsMessage6) {
    EXPECT_EQ(Launch({"/debug"}, m_bin.string()), 0);
    EXPECT_EQ(m_err.substr(0, m_err.find('\n')), "Zuvo Device Setup Wizard Launcher: Failed to start application!");
}

TEST_F(HandOver, NoUrlOpenerShowsMessage4AndStartsNothing) {
    WriteExecutable(m_app / "zvcfgwiz", STUB_WIZARD);
    fs::remove(m_bin / "xdg-open");
    EXPECT_EQ(Launch({"/debug"}, m_bin.string()), 0);
    EXPECT_EQ(m_err,
              "Zuvo Device Setup Wizard Launcher: This application requires at least Microsoft Internet Explorer 5.0.\n");
    EXPECT_FALSE(fs::exists(m_app / "argv.bin"));
}

}  // namespace
