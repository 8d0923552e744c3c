#pragma once
// The game's application class. Its game start, for now, loads the string tables of the
// device's language (English when the data has none for it); the application states join it
// as they are built.
#include "App/Application.h"
#include "App/StateAutomat.h"

class iZul : public Application, public StateAutomat::Interface {
public:
    static iZul* CreateInstance();

    bool Init(boost::intrusive_ptr<lumora::IDevice> device) override;
    GameState* GetCurrentState() override { return nullptr; }

    // The record of an application state by its type; null (the machine is refused) for any
    // other type.
    Structs::SA_State* SA_CreateStateData(int type, DataStream& stream) override;
};
