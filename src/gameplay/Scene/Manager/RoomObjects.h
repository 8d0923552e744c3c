#pragma once
// The game objects standing in a room, as the scene's draw walks them: the world knows its
// objects, the scene only their models.
class SceneObject;
class SceneRoom;

class RoomObjects {
public:
    // Registers one model for the frame; answers whether it was registered.
    class Sink {
    public:
        virtual bool Register(SceneObject& model) = 0;

    protected:
        ~Sink() = default;
    };

    // Hands sink the model of each object of room the frame should draw, in the room's order,
    // and tells each object whose model was registered.
    virtual void RegisterRoomObjects(SceneRoom& room, Sink& sink) = 0;

protected:
    ~RoomObjects() = default;
};
