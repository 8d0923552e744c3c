#pragma once
// What the game sets up once before its first level: the makers of the object classes and the
// level managers that live above the world (characters, weapons), and the application's in-game
// state.
class GameStart {
public:
    // Idempotent: a second call changes nothing.
    static void Install();
};
