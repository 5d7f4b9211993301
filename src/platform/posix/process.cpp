/*
 * Provides the Linux process services: the joined command line, a check for another running copy
 * of the same executable by the same user, the program folder, the text for a missing display, and
 * ways to end the process. It also reads the process's age, the local time of day and random
 * numbers. countFramePresented, printStatsWhenAsked and the first-frame time share file-level
 * counters. endWithinASecond arms a single alarm that is shared across calls.
 */
#include "platform/posix/process.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/posix/end_signals.h"
#include "runtime/product.h"
#include "runtime/stats.h"

namespace lumaris::posix {

namespace {

std::string readLink(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink does not add a terminating null, so the string is cut to the byte count. An error
    // or an empty result gives "".
    if (n <= 0) return {};
    target.resize(static_cast<std::size_t>(n));
    return target;
}

}  // namespace

std::string joinArguments(int argc, char** argv) {
    std::string command;
    // Starts at argv[1], so the program name is dropped. Arguments are joined with single spaces
    // and no quoting: {"lumaris", "-c", "5"} gives "-c 5", and argc 1 gives "".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command += ' ';
        command += argv[i];
    }
    return command;
}

LinuxApp::LinuxApp(int argc, char** argv) : command_(joinArguments(argc, argv)) {}

std::string LinuxApp::Command() { return command_; }

bool otherInstanceRunning(const std::string& procRoot, const std::string& exe, unsigned uid, int self) {
    // Without this guard, an unreadable own link ("") would match every process whose exe link
    // also reads as "".
    if (exe.empty()) return false;
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made wholly of digits are process folders; ".", "self" and "12x" leave end on
        // a non-digit and are skipped, as is this process itself.
        if (*end != '\0' || pid <= 0 || pid == self) continue;
        const std::string folder = procRoot + "/" + entry->d_name;
        struct stat info {};
        // The owner of a process's folder is the process's user, so other users' copies are
        // ignored.
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != uid) continue;
        if (readLink(folder + "/exe") == exe) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool LinuxApp::PrevInstance() {
    if (!startLock_) {
        // The start lock is taken once per LinuxApp and held until releaseStartLock, so the
        // instance check runs inside it.
        startLock_ = std::make_unique<PrivateLock>("start.lock");
        startLock_->take(3000);
    }
    return otherInstanceRunning("/proc", readLink("/proc/self/exe"), ::getuid(), static_cast<int>(::getpid()));
}

void LinuxApp::releaseStartLock() {
    if (startLock_) startLock_->release();
}

std::string programFolder(const std::string& exe) {
    const auto slash = exe.rfind('/');
    // "/usr/bin/lumaris" gives "/usr/bin", and a bare name gives ".". If the read-me is not beside
    // the program, the two installed places are tried, then the program's own folder is returned
    // anyway.
    const std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    auto holdsReadme = [](const std::string& f) { return ::access((f + "/" + kReadmeName).c_str(), R_OK) == 0; };
    if (holdsReadme(folder)) return folder;
    // Installed: <prefix>/bin/lumaris or <prefix>/libexec/xscreensaver/lumaris,
    // the read-me in <prefix>/share/lumaris.
    for (const char* up : {"/../share/lumaris", "/../../share/lumaris"}) {
        if (holdsReadme(folder + up)) return folder + up;
    }
    return folder;
}

std::string ownExecutable() { return readLink("/proc/self/exe"); }

std::string noDisplayText(const char* what) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // DISPLAY wins when it is set and not empty; otherwise WAYLAND_DISPLAY is used.
    const char* named = x11 != nullptr && *x11 != '\0' ? x11 : wayland;
    if (named == nullptr || *named == '\0') {
        return std::string("No display to show ") + what + " on: start Lumaris from a desktop session";
    }
    return std::string("Cannot open the display \"") + named + "\" to show " + what + " on";
}

std::string LinuxApp::Path() { return programFolder(readLink("/proc/self/exe")); }

// LeakSanitizer's check, where the program is built with it: the fast exit
// below would skip the check it makes at a normal exit.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

void endNow() {
    // _Exit neither flushes stdio nor runs atexit handlers, so buffered output is flushed first.
    // The weak symbol's address is null when the sanitizer is not linked in.
    std::fflush(nullptr);
    if (&__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
    std::_Exit(0);
}

namespace {
volatile sig_atomic_t g_deadlineSet = 0;
// Uses _exit, which may be called from a signal handler.
void endAtDeadline(int) { ::_exit(0); }
}  // namespace

void endWithinASecond() {
    struct sigaction action {};
    action.sa_handler = &endAtDeadline;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    // Only the first signal sets the deadline: more signals push it no further.
    if (g_deadlineSet != 0) return;
    g_deadlineSet = 1;
    ::alarm(1);
}

void LinuxApp::EndProcess() { endNow(); }

void LinuxApp::End() {
    // Runs the end steps in reverse order of registration.
    for (auto step = atEnd_.rbegin(); step != atEnd_.rend(); ++step) (*step)();
    endNow();
}

double processAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command (which may hold blanks) start after ")".
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Adding 2 skips ") ", so the first token read is field 3. After the loop, field holds field
    // 22, the start time in clock ticks since boot.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // Example: 250 ticks at 100 ticks per second gives 2500 ms. CLOCK_BOOTTIME counts from the
    // same boot, so the difference is the process's age.
    const double started = std::stod(field) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - started;
}

float LinuxClock::Timer() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // Seconds since local midnight: 01:02:03.5 gives 3723.5.
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
    return static_cast<float>(seconds);
}

void LinuxRandom::Randomize() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and nanoseconds are mixed so that two seeds within the same second differ.
    generator_.seed(static_cast<std::mt19937::result_type>(now.tv_sec * 1000003ull + now.tv_nsec));
}

float LinuxRandom::Rnd() {
    // 24 random bits give every float of [0, 1) on a grid of 2^-24, never 1.
    return static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f);
}

namespace {
std::uint64_t g_frames = 0;
double g_firstFrameMs = -1;
}  // namespace

void countFramePresented() {
    // The post-increment is true only for the very first frame, so the age is recorded once.
    if (g_frames++ == 0) g_firstFrameMs = processAgeMs();
}
std::uint64_t framesPresented() { return g_frames; }
double firstFrameMs() { return g_firstFrameMs; }

void printStatsWhenAsked() {
    // Any value of LUMARIS_STATS, even an empty one, turns the report on.
    if (std::getenv("LUMARIS_STATS") != nullptr) {
        std::fprintf(stderr, "frames %llu\nfirst-frame-ms %.1f\nticks %llu\ntick-rate %.1f\n",
                     static_cast<unsigned long long>(g_frames), g_firstFrameMs,
                     static_cast<unsigned long long>(sceneTicks().count), sceneTicks().perSecond());
    }
}

}  // namespace lumaris::posix
