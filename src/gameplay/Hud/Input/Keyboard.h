#pragma once
// The text-entry buffer behind the virtual keyboard: the menus seed the text and show the
// keyboard, every key press arrives through TabletKeyBoard, and the menus read the display text
// back. Short texts hold 15 characters, long ones (mode 2) 255; only letters, digits, "_" and
// "." are taken. The entered text is never written to any log (it can be a password).
#include <string>

class Keyboard {
public:
    static constexpr int kEnterKey = 0xF00D;
    static constexpr int kBackspaceKey = 0xF008;
    static constexpr int kLongMode = 2;

    int GetMaxTextLength() const { return m_mode == kLongMode ? 255 : 15; }
    static int GetScreenWidth();
    static int GetScreenHeight();
    void ShowKeyboard();
    void SetKeyboardText(char const* text);
    void HandleChar(int key);

    char const* GetDisplayText() const { return m_displayText; }
    std::string const& GetText() const { return m_text; }
    int GetLength() const { return static_cast<int>(m_text.size()); }

    char m_displayText[512] = {};
    bool m_shown = false;
    bool m_capturing = false;
    bool m_reserved = false;
    int m_values[2] = {0, 0};
    int m_width = 100;
    int m_height = 60;
    int m_mode = 0;

private:
    std::string m_text;
};

// The virtual keyboard of the platform: shown and hidden only (this platform has none to show).
bool IsVirtualKeyboardShown();

// One key press from the framework's input loop, for the application's keyboard.
void TabletKeyBoard(int key);
// The keyboard TabletKeyBoard feeds; the application sets it.
void SetTabletKeyboard(Keyboard* keyboard);
