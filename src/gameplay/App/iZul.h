#pragma once
// The game's application class. Its game start, for now, loads the string tables of the
// device's language (English when the data has none for it); the application states join it
// as they are built.
#include "App/Application.h"

class iZul : public Application {
public:
    static iZul* CreateInstance();

    bool Init(boost::intrusive_ptr<lumora::IDevice> device) override;
    GameState* GetCurrentState() override { return nullptr; }
};
