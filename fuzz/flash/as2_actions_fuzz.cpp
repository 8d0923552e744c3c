// Arbitrary ActionScript 2 bytes run by the script engine in a movie: as the root's frame
// actions (read through the DoAction loader), run again directly on the root clip, with the
// functions and handlers they leave called on the next frames, then collected. Running must
// end on any input without a fault: the instruction budget bounds loops, the depth limit
// recursion.
#include <cstdint>

#include "ScriptFuzz.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/interpreter/ASEnvironment.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 60000)
        return 0;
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
    playScriptMovie(swfwriter::movie(h, tags, false), 5000, [&](Root* root) {
        if (SpriteInstance* clip = root->getRootClip()) {
            smart_ptr<ActionBuffer> direct(create<ActionBuffer>());
            direct->setBytes(data, static_cast<int>(size));
            direct->execute(clip->getEnvironment());
            clip->invokeMethod("f");
        }
        for (int frame = 0; frame < 3; ++frame)
            root->advance(root->getFrameInterval(), false);
    });
    return 0;
}
