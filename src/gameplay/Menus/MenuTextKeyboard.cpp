/*
 * Applies edits to the typed text and checks its length against the current type's maximum, both
 * for a whole text and for single keys.
 */
#include "Menus/MenuTextKeyboard.h"

void MenuTextKeyboard::SetKeyboardText(char const* text)
{
    m_text = text ? text : "";
    if (m_text.size() > static_cast<std::size_t>(GetMaxTextLength()))
        m_text.resize(static_cast<std::size_t>(GetMaxTextLength()));
}

void MenuTextKeyboard::ShowKeyboard()
{
    m_editMode = true;
    m_shown = true;
}

void MenuTextKeyboard::OnKey(int code)
{
    if (code == kKeyDelete) {
        if (!m_text.empty())
            m_text.pop_back();
        return;
    }
    if (code == kKeyEnter) {
        m_editMode = false;
        return;
    }
    bool const accepted = code == '.' || code == '_' || (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') ||
                          (code >= 'A' && code <= 'Z');
    // The cast loses nothing, since accepted codes are all ASCII. At the maximum, 15 or 255,
    // further characters are dropped.
    if (accepted && m_text.size() < static_cast<std::size_t>(GetMaxTextLength()))
        m_text.push_back(static_cast<char>(code));
}
