#pragma once
// Native overlay controls with a value: the base keeps its placement and flags; the edit box
// holds a text value shown masked when it is a password.
#include <string>

class CCustomControl {
public:
    enum Type { kEditBox = 0 };

    CCustomControl(Type type, int x, int y, int width, int height, int a, int b, bool flagA, bool flagB);
    virtual ~CCustomControl() = default;
    virtual void SetValue(char const*) {}
    virtual char const* GetValue() const { return ""; }

    void SetActive(bool on) { m_active = on; }
    bool IsActive() const { return m_active; }
    void UpdateOrientation(bool on) { m_orientation = on; }
    bool GetOrientation() const { return m_orientation; }
    void RegisterControl() {}
    void UnRegisterControl() {}
    void BecomeFirstResponder() {}
    void ResignFirstResponder() {}
    Type GetType() const { return m_type; }

    static bool s_bIsEditMode;

protected:
    Type m_type;
    int m_values[6];
    bool m_orientation = true;
    bool m_flags[2];
    bool m_active = false;
};

class CCustomEditBox : public CCustomControl {
public:
    static constexpr int kValueSize = 257;

    CCustomEditBox(int x, int y, int width, int height, int a, int b, bool flagA, bool flagB);
    void SetValue(char const* value) override;
    char const* GetValue() const override { return m_value.c_str(); }
    // The value, or as many "*" as it has characters for a password.
    char const* GetText() const { return m_display.c_str(); }
    void SetPassword(bool on);

private:
    void RefreshDisplay();

    std::string m_value;
    std::string m_display;
    bool m_password = false;
};
