/*
 * Gives template entries their own channels: addChannels builds one, with the entry's group as its
 * Kind, wherever added is clear, and setUnAdded frees the channels and clears the flags so they
 * can be built again.
 */
#include "lumora/collada/animation/IAnimationSetTemplate.h"

namespace lumora::collada {

IAnimationSetTemplate::~IAnimationSetTemplate() = default;

void IAnimationSetTemplate::setUnAdded()
{
    for (auto& entry : Entries) {
        entry->added = 0;
        entry->channel.reset();
    }
}

void IAnimationSetTemplate::addChannels(std::vector<const SChannel*>* /*channels*/,
                                        std::vector<const CAnimationTrackEx*>* /*tracks*/)
{
    for (auto& entry : Entries) {
        if (entry->added)
            continue;
        entry->channel = std::make_unique<SChannel>();
        entry->channel->Kind = entry->group;
        entry->added = 1;
    }
}

} // namespace lumora::collada
