// The Linux back end's pieces that need no display: the desktop's lock
// option as a registry value, the password-change tool, the previous-instance
// sign and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <thread>

#include "fakes.h"
#include "temp_dir.h"
#include "platform/posix/desktop_registry.h"
#include "platform/posix/password_change.h"
#include "platform/posix/password_prompt.h"
#include "platform/posix/poll_loop.h"
#include "platform/posix/private_lock.h"
#include "platform/posix/process.h"
#include "platform/platform.h"
#include "settings/registry_probe.h"

namespace lumaris {
namespace {

namespace fs = std::filesystem;
using namespace posix;

using testing::TempDir;

// Runs the settings code's registry read of ScreenSaveUsePassword against the given registry
// through a fake platform. The tests compare its text: "001" or "000" for a value that was found,
// "Not Found" when no source gives an answer.
std::string probeWith(DesktopRegistry& registry) {
    testing::FakePlatform fake;
    Platform platform = fake.with(registry);
    return getregstring(kHkeyCurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword", platform);
}

// The first constructor argument is the lock source that is asked first. The second is the
// fallback, and null here means there is none.
TEST(DesktopRegistry, AnswersTheLockOptionAsAThirtyTwoBitNumber) {
    DesktopRegistry on([] { return std::optional<bool>(true); }, nullptr);
    DesktopRegistry off([] { return std::optional<bool>(false); }, nullptr);
    EXPECT_EQ(probeWith(on), "001");
    EXPECT_EQ(probeWith(off), "000");
}

// The third argument checks whether passwords can be verified at all. A non-empty message turns
// the lock off whatever the sources say, and an empty string leaves the sources' answer standing.
// The counter shows the check is not repeated on a second probe.
TEST(DesktopRegistry, TheLockIsOffForARunWhosePasswordsCannotBeChecked) {
    int probes = 0;
    DesktopRegistry unusable([] { return std::optional<bool>(true); }, nullptr, [&probes] {
        ++probes;
        return std::string("no PAM here");
    });
    EXPECT_EQ(probeWith(unusable), "000");
    EXPECT_EQ(probeWith(unusable), "000");
    EXPECT_EQ(probes, 1) << "decided once, at the start";
    DesktopRegistry usable([] { return std::optional<bool>(true); }, nullptr, [] { return std::string(); });
    EXPECT_EQ(probeWith(usable), "001");
}

TEST(DesktopRegistry, FallsBackToTheSecondSourceThenNotFound) {
    // An empty optional from the first source passes the question to the second. When both are
    // empty, the value counts as absent.
    DesktopRegistry second([] { return std::optional<bool>(); }, [] { return std::optional<bool>(true); });
    DesktopRegistry none([] { return std::optional<bool>(); }, [] { return std::optional<bool>(); });
    EXPECT_EQ(probeWith(second), "001");
    EXPECT_EQ(probeWith(none), "Not Found");
}

TEST(DesktopRegistry, KnowsNoOtherKeyOrValue) {
    DesktopRegistry on([] { return std::optional<bool>(true); }, nullptr);
    // The handle starts at a non-zero value so that the test can see a failed open reset it to 0.
    Hkey handle = 99;
    EXPECT_NE(on.RegOpenKeyA(kHkeyCurrentUser, "Software\\Other", handle), kErrorSuccess);
    EXPECT_EQ(handle, 0u);
    // The key name matches regardless of letter case.
    ASSERT_EQ(on.RegOpenKeyA(kHkeyCurrentUser, "control panel\\DESKTOP", handle), kErrorSuccess);
    unsigned char data[8] = {};
    std::uint32_t size = sizeof data;
    std::int32_t type = 0;
    EXPECT_EQ(on.RegQueryValueExA(handle, "Wallpaper", 0, type, data, size), kErrorFileNotFound);
    // Two bytes are too few for the value, so the query reports kErrorMoreData rather than
    // truncating it.
    std::uint32_t small = 2;
    EXPECT_EQ(on.RegQueryValueExA(handle, "ScreenSaveUsePassword", 0, type, data, small), kErrorMoreData);
    // Handle 0 was never returned by an open, so it is refused as invalid.
    EXPECT_EQ(on.RegQueryValueExA(0, "ScreenSaveUsePassword", 0, type, data, size), kErrorInvalidHandle);
}

// Each std::ofstream(path) truncates the file, so every case reads only the text written just
// before it. The cases cover tabs as separators, a comment line with padded spaces, a file without
// a lock line and a file that does not exist.
TEST(XscreensaverLock, ReadsTheLockLine) {
    TempDir dir;
    const std::string path = dir.path + "/.xscreensaver";
    std::ofstream(path) << "timeout:\t0:10:00\nlockTimeout:\t0:00:00\nlock:\t\tTrue\n";
    EXPECT_EQ(xscreensaverLock(path), true);
    std::ofstream(path) << "# comment\n  lock:  False  \n";
    EXPECT_EQ(xscreensaverLock(path), false);
    std::ofstream(path) << "timeout:\t0:10:00\n";
    EXPECT_EQ(xscreensaverLock(path), std::nullopt);
    EXPECT_EQ(xscreensaverLock(dir.path + "/missing"), std::nullopt);
}

TEST(PasswordChange, StartsTheFirstInstalledToolWithoutAShellAndWaits) {
    TempDir dir;
    const std::string marker = dir.path + "/ran";
    const std::string tool = dir.path + "/gnome-control-center";
    // The script sleeps before it writes its arguments, each followed by '|'. Finding the marker
    // filled as soon as the call returns shows that the call waited for the tool. "user-accounts|"
    // means exactly one argument was passed.
    std::ofstream(tool) << "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > '" << marker << "'\n";
    fs::permissions(tool, fs::perms::owner_all);
    testing::CallLog log;
    testing::FakeUi ui(log);
    // The search list starts with a folder that does not exist, so the tool has to be found in the
    // second entry.
    LinuxPasswords passwords(ui, "/nonexistent:" + dir.path);
    passwords.PwdChangePasswordA("SCRSAVE", 0, 0, 0);
    std::ifstream in(marker);
    std::stringstream args;
    args << in.rdbuf();
    EXPECT_EQ(args.str(), "user-accounts|") << "the call returns after the tool has finished";
    EXPECT_TRUE(ui.shown.empty());
}

TEST(PasswordChange, WithoutAToolAMessageSaysHowToChangeThePassword) {
    TempDir dir;
    testing::CallLog log;
    testing::FakeUi ui(log);
    // The only folder searched is empty, so no tool is found and a single message is shown
    // instead.
    LinuxPasswords passwords(ui, dir.path);
    passwords.PwdChangePasswordA("SCRSAVE", 0, 0, 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Lumaris");
    EXPECT_NE(ui.shown[0].text.find("passwd"), std::string::npos);
}

TEST(PreviousInstance, SameExecutableSameUserOtherProcess) {
    // A fake /proc tree: each numbered folder has an exe link to a program path. "self" has no exe
    // link at all.
    TempDir proc;
    const auto addProcess = [&](const std::string& pid, const std::string& exe) {
        fs::create_directories(proc.path + "/" + pid);
        fs::create_symlink(exe, proc.path + "/" + pid + "/exe");
    };
    addProcess("100", "/usr/bin/lumaris");
    addProcess("200", "/usr/bin/other");
    fs::create_directories(proc.path + "/self");
    // The folders made here belong to the running user, so passing me + 1 must fail the same-user
    // test. The fourth argument is the caller's own pid, which is excluded.
    const unsigned me = ::getuid();
    EXPECT_FALSE(otherInstanceRunning(proc.path, "/usr/bin/lumaris", me, 100)) << "this process itself";
    EXPECT_TRUE(otherInstanceRunning(proc.path, "/usr/bin/lumaris", me, 1));
    EXPECT_FALSE(otherInstanceRunning(proc.path, "/usr/bin/lumaris", me + 1, 1)) << "another user's";
    EXPECT_FALSE(otherInstanceRunning(proc.path, "/opt/lumaris", me, 1));
}

TEST(ProgramFolder, BesideTheProgramOrWhereThePackagePutsTheReadme) {
    // Readme files exist only in build and in share/lumaris. Because of that, the bin and libexec
    // cases resolve to the share folder, while "elsewhere" falls back to the program's own folder.
    // The paths come back with their ".." parts kept.
    TempDir root;
    for (const char* folder : {"/build", "/usr/bin", "/usr/libexec/xscreensaver", "/usr/share/lumaris"})
        std::filesystem::create_directories(root.path + folder);
    root.file("build/lumzreadme.txt");
    root.file("usr/share/lumaris/lumzreadme.txt");
    EXPECT_EQ(programFolder(root.path + "/build/lumaris"), root.path + "/build");
    EXPECT_EQ(programFolder(root.path + "/usr/bin/lumaris"), root.path + "/usr/bin/../share/lumaris");
    EXPECT_EQ(programFolder(root.path + "/usr/libexec/xscreensaver/lumaris"),
              root.path + "/usr/libexec/xscreensaver/../../share/lumaris");
    EXPECT_EQ(programFolder(root.path + "/elsewhere/lumaris"), root.path + "/elsewhere");
}

// The display mode's loop: work posted from another thread, timers, and an
// end signal that makes the run return with the process still there.
TEST(PollLoop, RunsPostedWorkAndTimersAndEndsOnTheEndSignals) {
    // quitOnEndSignals has to be set before the timer raises SIGTERM on its third tick, so that
    // the signal ends Run instead of the process.
    PollLoop loop;
    loop.quitOnEndSignals();
    int ticks = 0;
    bool posted = false;
    auto timer = loop.CreateTimer([&] {
        if (++ticks == 3) ::kill(::getpid(), SIGTERM);
    });
    timer->SetInterval(5);
    // The thread is joined before Run, so the posted work already waits in the loop and only runs
    // once Run starts.
    std::thread([&loop, &posted] { loop.Post([&posted] { posted = true; }); }).join();
    loop.Run();
    ::alarm(0);  // the program's deadline after an end signal: not for the tests that follow
    EXPECT_TRUE(posted);
    EXPECT_EQ(ticks, 3);
    // The loop remembers which signal ended it.
    EXPECT_EQ(loop.endSignal(), SIGTERM);
}

// The scene's loop: an end signal is handed over once, as an end request on
// the loop's thread, and the run goes on until the request is answered.
TEST(PollLoop, WithAHandlerAnEndSignalIsARequestTakenOnce) {
    PollLoop loop;
    loop.quitOnEndSignals();
    int requests = 0, ticks = 0;
    // With a handler set, the SIGTERM raised on tick 2 is only passed on as a request. Run keeps
    // going until Quit on tick 6, and the single request shows the signal was handed over once.
    loop.onEndSignal([&] { ++requests; });
    auto timer = loop.CreateTimer([&] {
        if (++ticks == 2) ::kill(::getpid(), SIGTERM);
        if (ticks == 6) loop.Quit();
    });
    timer->SetInterval(5);
    loop.Run();
    ::alarm(0);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(ticks, 6);
}

// A check that takes a while (PAM's delay after a wrong answer) never stops
// the loop: the scene's timer goes on ticking, keys typed meanwhile are no
// part of any answer, and only a verified password ends the prompt.
TEST(PasswordPrompt, TheCheckRunsBesideTheLoopAndOnlyAVerifiedAnswerEndsIt) {
    // Both outcomes are tried. The checker takes 300 ms and the timer fires every 10 ms, which
    // leaves room for roughly 30 ticks during a check.
    for (const PamResult result : {PamResult::Verified, PamResult::Refused}) {
        PollLoop loop;
        std::string checked;
        PasswordPrompt prompt(
            "anna",
            [&](const std::string&, const char* password) {
                checked = password;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return result;
            },
            loop, {}, PollLoop::nowMs());
        int ticks = 0, ticksWhileChecking = 0;
        auto timer = loop.CreateTimer([&] {
            ++ticks;
            ticksWhileChecking += prompt.checking();
            if (ticks == 1) {
                // "sea" plus Enter starts the check. The second word and Enter arrive while it
                // runs, so "checked" staying "sea" shows that those keys were dropped.
                prompt.type("sea", 3, PollLoop::nowMs());
                prompt.press(PasswordPrompt::Key::Enter, PollLoop::nowMs());
                prompt.type("typed meanwhile", 15, PollLoop::nowMs());
                prompt.press(PasswordPrompt::Key::Enter, PollLoop::nowMs());
            }
        });
        timer->SetInterval(10);
        // The stop condition is reached only after 60 ticks with no check running. A verified
        // answer ends the prompt before that point, and a refused one does not, which the last
        // expectation relies on.
        prompt.run(PollLoop::nowMs, [&] { return ticks > 60 && !prompt.checking(); });
        EXPECT_EQ(checked, "sea");
        EXPECT_GT(ticksWhileChecking, 10) << "the loop waited for the check";
        EXPECT_EQ(prompt.answer(), result == PamResult::Verified ? 1 : 0);
        EXPECT_EQ(ticks > 60, result == PamResult::Refused) << "a refused answer keeps the prompt";
    }
}

// Locks only the user's own processes can take: a runtime folder others may
// write to is not used, a lock file that is a link is no lock, and a held
// lock is the holder's until it lets go.
TEST(PrivateLock, OnlyTheUsersOwnFilesInAFolderOnlyTheUserWrites) {
    // A folder with mode 0777 can be written by others, so privateFolder must not return it even
    // when XDG_RUNTIME_DIR names it. The 0700 folder afterwards is accepted.
    TempDir open;
    ::chmod(open.path.c_str(), 0777);
    ::setenv("XDG_RUNTIME_DIR", open.path.c_str(), 1);
    EXPECT_NE(privateFolder(), open.path) << "a folder others can write to";
    TempDir own;
    ::chmod(own.path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", own.path.c_str(), 1);
    EXPECT_EQ(privateFolder(), own.path);
    // A lock file that is a symbolic link makes the lock unusable.
    std::filesystem::create_symlink("/tmp/elsewhere", own.path + "/linked.lock");
    EXPECT_FALSE(PrivateLock("linked.lock").usable());

    // Both objects name the same file. The second cannot take the lock while the first holds it
    // and can once it is released. XDG_RUNTIME_DIR is cleared afterwards so that later tests do
    // not see it.
    PrivateLock first("sound.lock"), second("sound.lock");
    EXPECT_TRUE(first.tryTake());
    EXPECT_FALSE(second.tryTake());
    first.release();
    EXPECT_TRUE(second.tryTake());
    ::unsetenv("XDG_RUNTIME_DIR");
}

// argv[0] is left out, so a count of 1 gives an empty string.
TEST(CommandLine, ArgumentsJoinedBySingleBlanks) {
    char program[] = "lumaris", a[] = "/p", b[] = "1234";
    char* argv[] = {program, a, b, nullptr};
    EXPECT_EQ(joinArguments(3, argv), "/p 1234");
    EXPECT_EQ(joinArguments(1, argv), "");
}

// Every one of 100000 draws must lie in [0, 1). The lowest and highest must come within 0.01 of
// the ends, which shows that the whole range is reached.
TEST(Random, DrawsStayInTheHalfOpenUnitInterval) {
    LinuxRandom random;
    random.Randomize();
    float low = 1, high = 0;
    for (int i = 0; i < 100000; ++i) {
        const float r = random.Rnd();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_LT(low, 0.01f);
    EXPECT_GT(high, 0.99f);
}

}  // namespace
}  // namespace lumaris
