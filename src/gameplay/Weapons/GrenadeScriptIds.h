#pragma once
// The state conditions and script opcodes a grenade answers before the game object's own; the
// values are those the level files store.

namespace GrenadeCond {
enum : int {
    FUSE_RUNNING = 342,
    SHOULD_EXPLODE = 343,
    HAS_THROWER = 344,
};
} // namespace GrenadeCond

namespace GrenadeOp {
enum : int {
    MAKE_DETECTABLE_SOUND = 245,
    SPAWN_MARK = 381,            // arg: the mark's metatype
    REQUEST_DETONATION = 382,    // a match client asks the server
};
} // namespace GrenadeOp
