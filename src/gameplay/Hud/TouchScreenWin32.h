#pragma once
// The touch-point tracker: the points currently down, by touch id, with where each began and
// where it is now. The application forwards the framework's touch events to it and updates it
// once a frame with the time.
#include "vnf/events/EventReceiver.h"

#include <cstdint>
#include <vector>

class TouchScreenWin32 : public vnf::EventReceiver {
public:
    struct Touch {
        std::uint32_t id;
        float startX, startY;
        float x, y;
        std::int32_t beganAt;  // time of the frame it began in
        bool ended;
    };

    // Events reach the tracker through the application, which calls the handlers itself.
    bool OnEvent(vnf::CoreEvent const&) override { return false; }

    void touchBegan(float x, float y, std::uint32_t id);
    void touchMoved(float x, float y, std::uint32_t id);
    void touchEnded(float x, float y, std::uint32_t id);
    // Forgets every point.
    void Reset() { m_touches.clear(); }
    // Drops the points that have ended; points that begin later carry this time.
    void update(std::int32_t now);

    std::vector<Touch> const& Touches() const { return m_touches; }

private:
    Touch* Find(std::uint32_t id);

    std::vector<Touch> m_touches;
    std::int32_t m_now = 0;
};
