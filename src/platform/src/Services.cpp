/*
 * Keeps process-wide platform state in a few counters and flags, and reads the user's locale from
 * the environment. Initialize and Shutdown count in pairs, and a Shutdown that finds the count at
 * one or less also drops the requested event domains. A signal and RequestQuit each set their own
 * quit flag; QuitRequested reports either and ClearQuitRequest resets both.
 */
#include "platform/Services.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {
std::atomic<int> gInitCount{0};
std::atomic<int> gDomains{0};
volatile std::sig_atomic_t gQuitSignal = 0;
std::atomic<bool> gQuit{false};

void OnQuitSignal(int)
{
    gQuitSignal = 1;
}

void CopyBounded(char* out, std::size_t size, char const* from, std::size_t n)
{
    if (!out || size == 0)
        return;
    // One byte stays free for the terminator: 5 characters into a size of 3 are cut to 2.
    if (n >= size)
        n = size - 1;
    std::memcpy(out, from, n);
    out[n] = '\0';
}
} // namespace

int Initialize()
{
    ++gInitCount;
    return 0;
}

void Shutdown()
{
    // One atomic step from the count seen: two threads shutting down together (the locale
    // query runs its own init and shutdown) must not both pass a check and drive it negative.
    int count = gInitCount.load();
    while (count > 0 && !gInitCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 1)
        gDomains = 0;
}

bool IsInitialized()
{
    return gInitCount > 0;
}

int GetLocale(char* language, std::size_t languageSize, char* country, std::size_t countrySize)
{
    char const* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    char const* value = nullptr;
    // The first variable that is set and not empty decides, even when it is C: LC_ALL=C gives -1
    // whatever LANG holds.
    for (char const* n : names) {
        char const* v = std::getenv(n);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0 ||
        std::strncmp(value, "C.", 2) == 0)
        return -1;
    std::size_t lang = 0;
    // en_US.UTF-8 gives en and US; de gives de and an empty country.
    while (value[lang] && value[lang] != '_' && value[lang] != '.' && value[lang] != '@')
        ++lang;
    if (lang < 2 || lang > 3)
        return -1;
    CopyBounded(language, languageSize, value, lang);
    char const* c = value + lang;
    std::size_t cn = 0;
    if (*c == '_') {
        ++c;
        while (c[cn] && c[cn] != '.' && c[cn] != '@')
            ++cn;
    }
    CopyBounded(country, countrySize, c, cn);
    return 0;
}

void RequestEvents(int domain)
{
    gDomains |= domain;
}

void StopEvents(int domain)
{
    gDomains &= ~domain;
}

int RequestedEventDomains()
{
    return gDomains;
}

bool QuitRequested()
{
    return gQuit || gQuitSignal;
}

void RequestQuit()
{
    gQuit = true;
}

void ClearQuitRequest()
{
    gQuit = false;
    gQuitSignal = 0;
}

void InstallQuitSignals()
{
    // With no flags set, the handler stays installed after a signal and a blocking call may return
    // early with EINTR.
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

} // namespace plat
