/*
 * Keeps one list of the live listeners, as plain pointers it does not own: construction appends to
 * it, destruction removes from it, and ForEach and Ask walk it by index through Count and At.
 */
#include "Data/SettingsListener.h"

#include <algorithm>
#include <vector>

namespace {

// Made on first use: a listener may start during static initialisation.
std::vector<SettingsListener*>& Listeners()
{
    static std::vector<SettingsListener*> listeners;
    return listeners;
}

} // namespace

SettingsListener::SettingsListener()
{
    Listeners().push_back(this);
}

SettingsListener::~SettingsListener()
{
    auto& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}

std::size_t SettingsListener::Count()
{
    return Listeners().size();
}

SettingsListener* SettingsListener::At(std::size_t i)
{
    return Listeners()[i];
}
