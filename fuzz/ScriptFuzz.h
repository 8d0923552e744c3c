#pragma once
// Plays a generated movie for the script fuzz targets: the allocator and tag loaders are
// opened around the run, the player runs the script engine under an instruction budget, and
// the movie's root is made and started before the callback gets it. Everything is collected,
// freed and closed afterwards, the built-in method maps included.
#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/display/Root.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"

template <class Run>
void playScriptMovie(swfwriter::Bytes bytes, int budget, Run&& run)
{
    using namespace vecta;
    initMemoryAllocator();
    ensureLoadersRegistered();
    ActionLimits::setBudget(budget);
    {
        smart_ptr<Player> player(create<Player>());
        player->enableScripts();
        smart_ptr<MovieDefImpl> movie(create<MovieDefImpl>(player.get_ptr()));
        auto* file = create<File>(File::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
        if (movie->read(file)) {
            smart_ptr<Root> root(Root::create(player.get_ptr(), movie.get_ptr()));
            root->advance(0.0f, false);
            run(root.get_ptr());
            player->collect();
            root = nullptr;
        }
        movie = nullptr;
        player = nullptr;
    }
    ActionLimits::setBudget(ActionLimits::kDefaultBudget);
    clearsTagLoaders();
    clearStandardMethodMap();
    closeMemoryAllocator();
}
