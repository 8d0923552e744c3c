// Arbitrary ActionScript 2 bytes run by the script engine in a movie: as the root's frame
// actions (read through the DoAction loader), run again directly on the root clip, with the
// functions and handlers they leave called on the next frames, then collected. Running must
// end on any input without a fault: the instruction budget bounds loops, the depth limit
// recursion.
#include <cstdint>

#include "swfwriter/As2Assembler.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/ASEnvironment.h"
#include "vecta/script/ActionBuffer.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 60000)
        return 0;
    initMemoryAllocator();
    ensureLoadersRegistered();
    ActionLimits::setBudget(5000);
    {
        swfwriter::Bytes actions(data, data + size);
        swfwriter::PlaceObject2 place;
        place.characterId = 2;
        place.depth = 1;
        place.name = "kid";
        swfwriter::Bytes tags = swfwriter::concat(
            {swfwriter::defineSprite(2, 2, swfwriter::concat({swfwriter::showFrame(), swfwriter::showFrame(), swfwriter::endTag()})),
             swfwriter::placeObject2(place), swfwriter::doAction(actions), swfwriter::showFrame(), swfwriter::showFrame(),
             swfwriter::endTag()});
        swfwriter::MovieHeader h;
        h.frameCount = 2;
        swfwriter::Bytes bytes = swfwriter::movie(h, tags, false);

        smart_ptr<Player> player(create<Player>());
        player->enableScripts();
        smart_ptr<MovieDefImpl> movie(create<MovieDefImpl>(player.get_ptr()));
        auto* file = create<File>(File::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
        if (movie->read(file)) {
            smart_ptr<Root> root(Root::create(player.get_ptr(), movie.get_ptr()));
            root->advance(0.0f, false);
            if (SpriteInstance* clip = root->getRootClip()) {
                smart_ptr<ActionBuffer> direct(create<ActionBuffer>());
                direct->setBytes(data, static_cast<int>(size));
                direct->execute(clip->getEnvironment());
                clip->invokeMethod("f");
            }
            for (int frame = 0; frame < 3; ++frame)
                root->advance(root->getFrameInterval(), false);
            player->collect();
            root = nullptr;
        }
        movie = nullptr;
        player = nullptr;
    }
    ActionLimits::setBudget(ActionLimits::kDefaultBudget);
    clearsTagLoaders();
    closeMemoryAllocator();
    return 0;
}
