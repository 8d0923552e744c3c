#pragma once
// What the game settings tell the parts of the program that apply an option (the language,
// the volume sliders, the debug line), and the little they ask of them (the device's language,
// the save folder, whether a match runs, the device's switches, whether the level is a match's). The settings live below the application and the
// sound manager; those register a listener when they start and it leaves with them, so the
// settings never name them. Each announcement goes to every registered listener; a question
// takes the first answer. Main thread only.
#include <cstddef>
#include <optional>
#include <string>

struct DeviceProfile;

class SettingsListener {
public:
    enum class Slider { Effects, Music };

    SettingsListener();
    virtual ~SettingsListener();
    SettingsListener(SettingsListener const&) = delete;
    SettingsListener& operator=(SettingsListener const&) = delete;

    // A language (0 .. LANGUAGE_COUNT - 1) the player chose or a saved game brought.
    virtual void OnLanguageChosen(int /*language*/) {}
    // A slider's volume (0 .. 1): moved by the player (at once) or read from a saved game (faded).
    virtual void OnVolumeChanged(Slider, float /*volume*/, bool /*atOnce*/) {}
    virtual void OnShowDebugInfoChosen(bool /*on*/) {}

    virtual std::optional<bool> ShowsDebugInfo() const { return {}; }
    virtual std::optional<bool> IsMatchRunning() const { return {}; }
    virtual std::optional<int> DeviceLanguage() const { return {}; }
    // The program's save folder, ending with a separator.
    virtual std::optional<std::string> SaveFolder() const { return {}; }
    // The running application's device switches, which the scene and the sound manager read.
    virtual std::optional<DeviceProfile const*> RunningDeviceProfile() const { return {}; }
    // Whether the level in play is a match level (its sounds are kept as stored).
    virtual std::optional<bool> IsMatchLevel() const { return {}; }

    // Every listener registered now, in the order they came.
    template <class F>
    static void ForEach(F&& tell)
    {
        for (std::size_t i = 0; i < Count(); ++i)
            tell(*At(i));
    }
    // The first listener's answer that has one.
    template <class T, class F>
    static std::optional<T> Ask(F&& question)
    {
        for (std::size_t i = 0; i < Count(); ++i)
            if (std::optional<T> answer = question(*At(i)))
                return answer;
        return {};
    }

private:
    static std::size_t Count();
    static SettingsListener* At(std::size_t i);
};
