#pragma once
// Stand-ins for the tablet's platform services: start-up, locale, event-domain requests and
// the quit request that signals and the window manager raise.
#include <cstddef>

namespace plat {

// 0 on success.
int Initialize();
void Shutdown();
bool IsInitialized();

// Language and country codes of the user's locale (from LC_ALL, LC_MESSAGES or LANG, as
// "ll_CC.encoding"). Returns 0 and fills both (country may be empty) or -1 when unknown.
int GetLocale(char* language, std::size_t languageSize, char* country, std::size_t countrySize);

enum EventDomain {
    kDomainScreen = 1,
    kDomainVirtualKeyboard = 2,
    kDomainOrientation = 4,
    kDomainNavigator = 8,
};
void RequestEvents(int domain);
void StopEvents(int domain);
int RequestedEventDomains();

// Set from SIGINT/SIGTERM (once InstallQuitSignals ran) or a closed window.
bool QuitRequested();
void RequestQuit();
void ClearQuitRequest();
void InstallQuitSignals();

} // namespace plat
