#pragma once
// The text-entry screen ("keyboard" clip of a menu movie): "showKeyboard" opens the virtual
// keyboard for the field its "textControl" member names, the typed text is mirrored into
// "VN_TextoCampo" every frame, and once the user closes the keyboard the text goes into the
// field and the screen leaves its stack.
#include "Menus/MenuBase.h"

class MenuKeyboard : public MenuBase {
public:
    MenuKeyboard() : MenuBase("keyboard") {}

    void OnFSCommand(char const* command, char const* argument) override;
    using MenuBase::Update;
    void Update() override;
    void BeginEdit(char const* type);
    void EndEdit();
    bool IsEditing() const { return m_isEditing; }

private:
    vecta::CharacterHandle m_textField;
    bool m_isEditing = false;
};
