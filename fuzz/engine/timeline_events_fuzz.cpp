// Clip libraries and event tracks of arbitrary database bytes: a timeline attaches the clips
// and plays them by index and name, and an events manager sweeps its track over steps that
// wrap, jump back and look names up.
#include "ArchiveFuzz.h"
#include "lumora/collada/animation/CEventsManager.h"
#include "lumora/collada/animation/CTimelineController.h"
#include "lumora/collada/file/CResFileReader.h"
#include "lumora/collada/file/File.h"
#include "lumora/collada/file/SCollada.h"

#include <cstring>

using namespace lumora;
using namespace lumora::collada;

namespace {

volatile float Sink;

// Callback for each event the manager reports. Measuring the name reads it through to its
// terminator; an event without a name counts as length 0.
void count(const STriggeredEvent& event, void*)
{
    Sink = event.elapsed + static_cast<float>(event.name ? std::strlen(event.name) : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CResFileReader reader(fuzzsupport::MemoryFile(data, size));
    res::File image;
    // Init returns 0 on success, and the root is tested as well because everything below reads
    // through it.
    if (image.Init(&reader) != 0 || !image.root())
        return 0;
    const SCollada* root = image.root();

    boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
    // The clips stay inside image, which is declared before the timeline and the events manager
    // and so is destroyed after them.
    tl->setAnimationClips(&image, &root->Clips);
    // Runs one past both ends: with two clips the indices are -1, 0, 1 and 2.
    for (int i = -1; i <= tl->getClipCount(); ++i) {
        tl->setClip(i);
        Sink = tl->getClipLength(i) + static_cast<float>(std::strlen(tl->getClipName(i)));
    }
    tl->setClip("run");

    CEventsManager events(image, image.get(root->Events));
    events.setCallback(count, nullptr);
    // Twelve steps of 170 cover 2040, about twice this range, so the sweep meets its end more than
    // once.
    tl->setRange(0, 1000, true);
    for (int step = 0; step < 12; ++step) {
        // The start time and the wrap test must be taken before update, which moves the current
        // time.
        const float from = tl->getCurrentTime();
        const bool wraps = tl->willReachClipEnd(170.0f);
        tl->update(170.0f);
        if (wraps) {
            // A wrapping step is swept in two parts: from 850 it covers 850 to 1000, then the
            // range start up to the new time.
            events.onUpdate(from, tl->getRangeEnd(), tl->getRangeStart(), tl->getRangeEnd());
            events.onUpdate(tl->getRangeStart(), tl->getCurrentTime(), tl->getRangeStart(), tl->getRangeEnd());
        } else {
            events.onUpdate(from, tl->getCurrentTime(), tl->getRangeStart(), tl->getRangeEnd());
        }
    }
    // A sweep that runs backwards, followed by one far wider than the range.
    events.onUpdate(900.0f, 100.0f, 0.0f, 1000.0f);
    events.onUpdate(-1e9f, 1e9f);
    Sink = static_cast<float>(events.getEventTimeFromEventName("step") + events.getEventTimeFromEventName("x"));
    return 0;
}
