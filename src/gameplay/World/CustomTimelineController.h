#pragma once
// The timeline of every animation-set player of an object's animator tree: its update is given a
// time position that wraps round the current range (from its start), not a step.
#include <lumora/collada/animation/CTimelineController.h>

class CustomTimelineController : public lumora::collada::CTimelineController {
public:
    void update(float time) override;
};
