// Whole SWF movies from arbitrary bytes through the definition loader, with the tag-loader
// table and an accepting sound handler, then every frame record played forwards and in reverse
// on an inert clip. Loading must end on any input, with every read inside the data.
#include <cstdint>

#include "vecta/core/Allocator.h"
#include "vecta/display/Character.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/SpriteDefinition.h"
#include "vecta/swf/TagLoaders.h"

using namespace vecta;

namespace {

class AcceptingSoundHandler : public SoundHandler {
public:
    int createSound(void const* data, int bytes, int, int, int, bool) override
    {
        auto const* b = static_cast<std::uint8_t const*>(data);
        for (int i = 0; b && i < bytes; ++i)
            sum += b[i];
        return ++count;
    }
    void appendSound(int, void const*, int) override {}
    void playSound(int, int) override {}
    void stopSound(int) override {}
    void deleteSound(int) override {}
    bool isActive() override { return true; }
    int count = 0;
    unsigned sum = 0;
};

void play(MovieDefinitionSub* timeline, Character* clip)
{
    for (int frame = 0; frame < timeline->getFrameCount(); ++frame) {
        array<ExecuteTag*> const* list = timeline->getPlaylist(frame);
        if (!list)
            continue;
        for (ExecuteTag* tag : *list) {
            tag->execute(clip);
            tag->executeStateReverse(clip, frame);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initMemoryAllocator();
    AcceptingSoundHandler sounds;
    set_sound_handler(&sounds);
    ensureLoadersRegistered();
    {
        smart_ptr<Player> player(create<Player>());
        smart_ptr<MovieDefImpl> movie(create<MovieDefImpl>(player.get_ptr()));
        auto* file = create<File>(File::memory_buffer, static_cast<int>(size), const_cast<uint8_t*>(data));
        if (movie->read(file)) {
            Character clip(player.get_ptr(), nullptr, -1);
            play(movie.get_ptr(), &clip);
            for (int id = 0; id < 64; ++id) {
                if (auto* sprite = dynamic_cast<SpriteDefinition*>(movie->getCharacterDef(id)))
                    play(sprite, &clip);
            }
        }
    }
    set_sound_handler(nullptr);
    clearsTagLoaders();
    closeMemoryAllocator();
    return 0;
}
