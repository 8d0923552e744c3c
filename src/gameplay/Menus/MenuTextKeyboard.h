#pragma once
// The text being typed on the device's virtual keyboard for a menu field: its type (plain,
// password, e-mail) bounds its length, only ".", "_", digits and ASCII letters are taken, and
// the rectangle where the application shows the typed text while the keyboard is up. The
// Enter key of the virtual keyboard ends the edit.
#include <string>

class MenuTextKeyboard {
public:
    enum Type { kPlain = 0, kPassword = 1, kEmail = 2 };
    static constexpr int kKeyDelete = 0xF008;
    static constexpr int kKeyEnter = 0xF00D;

    int GetMaxTextLength() const { return m_type == kEmail ? 255 : 15; }
    // Null clears the text; a longer text is cut to the type's maximum.
    void SetKeyboardText(char const* text);
    // Enters edit mode and shows the platform's virtual keyboard.
    void ShowKeyboard();
    void OnKey(int code);

    std::string const& GetText() const { return m_text; }
    bool HasText() const { return !m_text.empty(); }
    bool IsEditing() const { return m_editMode; }

    int m_type = kPlain;
    int m_x = 0;
    int m_y = 0;
    int m_width = 100;
    int m_height = 60;

private:
    std::string m_text;
    bool m_editMode = false;
    bool m_shown = false;
};
