// Whole SWF movies from arbitrary bytes, played: a movie root over the loaded definition
// advances frames, its clips go to frames forwards and backwards (also from their own action
// blocks), and the pointer picks and a key press reaches the buttons. Playing must end on any
// input without a fault.
#include <cstdint>

#include "vecta/core/Allocator.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"

using namespace vecta;

namespace {

// Runs the goto, play and stop actions of a block, as a script would.
class GotoRunner : public Player::ScriptRunner {
public:
    void execute(ActionBuffer* actions, Character* target) override
    {
        std::uint8_t const* d = actions->data();
        int n = actions->getLength();
        for (int i = 0; i < n && d[i] != 0;) {
            int code = d[i];
            if (code < 0x80) {
                if (code == 0x06)
                    target->setPlayState(Character::kPlaying);
                else if (code == 0x07)
                    target->setPlayState(Character::kStopped);
                ++i;
                continue;
            }
            if (i + 3 > n)
                break;
            int length = d[i + 1] | d[i + 2] << 8;
            if (code == 0x81 && length >= 2 && i + 5 <= n)
                target->gotoFrame(d[i + 3] | d[i + 4] << 8);
            i += 3 + length;
        }
    }
    void onEvent(Character*, EventId const&) override {}
};

// Every clip below the root goes to a few frames.
void seek(Character* c, int depth)
{
    auto* clip = castTo<SpriteInstance>(c);
    if (!clip || depth > 8)
        return;
    int frames = clip->getFrameCount();
    clip->gotoFrame(frames - 1);
    clip->gotoFrame(0);
    clip->gotoFrame(frames / 2);
    clip->setPlayState(Character::kPlaying);
    DisplayList& list = clip->getDisplayList();
    for (int i = 0; i < list.size() && i < 16; ++i)
        seek(list.get(i), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initMemoryAllocator();
    ensureLoadersRegistered();
    GotoRunner runner;
    {
        smart_ptr<Player> player(create<Player>());
        player->setScriptRunner(&runner);
        smart_ptr<MovieDefImpl> movie(create<MovieDefImpl>(player.get_ptr()));
        auto* file = create<File>(File::memory_buffer, static_cast<int>(size), const_cast<uint8_t*>(data));
        if (movie->read(file)) {
            smart_ptr<Root> root(Root::create(player.get_ptr(), movie.get_ptr()));
            for (int frame = 0; frame < 6; ++frame) {
                root->advance(root->getFrameInterval(), false);
                root->getRootMovie()->getTopmostMouseEntity(100.0f * frame, 50.0f * frame);
                root->notifyKeyEvent(13, true);
            }
            seek(root->getRootMovie(), 0);
            root->advance(root->getFrameInterval(), true);
            root->display();
            root = nullptr;
        }
        player->setScriptRunner(nullptr);
    }
    clearsTagLoaders();
    closeMemoryAllocator();
    return 0;
}
