#pragma once
// What the character manager needs of a spawn point that is open: its weight and budget, the
// characters it has ready, and the requests to prepare one more or to close. The level's spawn
// points implement it.
class CharacterSpawnSource {
public:
    virtual ~CharacterSpawnSource() = default;
    virtual int GetSpawnWeight() const = 0;
    virtual int GetReadyCount() const = 0;
    virtual int GetReadyMax() const = 0;
    virtual bool IsPriority() const = 0;
    // The activity value (positive keeps the point open without updates).
    virtual int GetActivity() const = 0;
    virtual bool WasUpdatedLastFrame() const = 0;
    virtual bool WouldReallyLoveToSpawn() const = 0;
    // -1 unlimited.
    virtual int GetMaxConcurrentObjects() const = 0;
    virtual void Close(bool) = 0;
    // Prepares one more character; false when it refuses.
    virtual bool IncReadyObjects() = 0;
};
