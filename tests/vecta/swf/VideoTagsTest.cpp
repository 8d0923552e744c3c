/*
 * Loads a movie with one video stream definition and three video frames, then checks the stream's
 * settings, frame slots and bounds.
 */
#include <gtest/gtest.h>

#include "MovieFixture.h"
#include "vecta/core/CastTo.h"
#include "vecta/core/Rect.h"
#include "vecta/swf/VideoStreamDefinition.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class VideoTagsTest : public vectatest::MovieFixture {};

TEST_F(VideoTagsTest, StreamDefinitionAndFrames)
{
    // Stream 4 has 10 frames. Index 3 fits, index 12 is past the end, and stream 7 does not exist.
    auto movie = load(swf(concat({defineVideoStream(4, 10, 320, 240, 2, true, 3), videoFrame(4, 3, Bytes(40, 9)),
                                  videoFrame(4, 12, Bytes(8, 9)), videoFrame(7, 0, Bytes(8, 9)), endTag()})));
    auto* video = castTo<VideoStreamDefinition>(movie->getCharacterDef(4));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getWidth(), 320);
    EXPECT_EQ(video->getHeight(), 240);
    EXPECT_EQ(video->getDeblocking(), 2);
    EXPECT_TRUE(video->getSmoothing());
    EXPECT_EQ(video->getCodecId(), 3);
    ASSERT_EQ(video->getFrames().size(), 10);
    // Frame data is not stored, so even slot 3 stays null.
    for (void* frame : video->getFrames())
        EXPECT_EQ(frame, nullptr);
    vecta::Rect bound;
    video->getBound(&bound);
    // Bounds are in twips, 20 to the pixel: 320 x 20 = 6400.
    EXPECT_FLOAT_EQ(bound.x_max, 6400.0f);
    EXPECT_FLOAT_EQ(bound.y_max, 4800.0f);
    EXPECT_EQ(host.lines.size(), 0u);
}

} // namespace
