#pragma once
// The compact state a match replicates of a plain level object: x and z as 16-bit integers,
// then (not for characters and vehicles, whose own state follows the base) a 6-bit yaw code
// and a 10-bit height code within the scene's global box. Six bytes, little-endian.
#include <cstdint>

class GameObject;

class SyncStateGameObject {
public:
    static constexpr int kObjectSize = 6;
    static constexpr int kCharacterSize = 4;
    // The air strike carries its waypoint in place of x and is never applied by receivers.
    static constexpr int kAirstrikeMetatype = 12;

    // 4 for characters and vehicles, else 6.
    static int SizeFor(GameObject const& object);

    // Yaw brought into (-pi, pi], coded -32 to 31; the code back to an angle in [-pi, pi].
    static int YawCode(float yaw);
    static float YawFromCode(int code);
    // Height within [minY, maxY] coded -512 to 511. A flat box codes everything as its bottom.
    static int HeightCode(float y, float minY, float maxY);
    static float HeightFromCode(int code, float minY, float maxY);

    // out holds SizeFor(object) bytes. waypoint stands in for x of an air strike.
    static void Write(GameObject const& object, float minY, float maxY, std::uint8_t* out, int waypoint = 0);
    // A replica takes the received state (x and z at once; plain objects also yaw and height)
    // and is marked dirty. Answers false for an air strike, which is not applied here.
    static bool Apply(GameObject& object, std::uint8_t const* in, float minY, float maxY);
};
