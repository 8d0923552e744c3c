#pragma once
// Where the sample's soldiers stand in a picture of the program's window, found by their colour.
#include "support/ProgramWindow.h"

#include "vntools/SampleMission.h"

namespace vntest::programsoldier {

// The left edge of the 16-pixel column with most of the soldiers' colour between the HUD's top
// and bottom rows (a far soldier covers fewer); -1 when no column has more than 20 such pixels.
inline int SoldierColumn(WindowPicture const& s)
{
    int best = -1, most = 20;
    for (int x0 = 0; x0 + 16 <= WindowPicture::kWidth; x0 += 16) {
        int n = 0;
        for (int y = 60; y < WindowPicture::kHeight - 60; y += 2)
            for (int x = x0; x < x0 + 16; ++x)
                n += CloseColour(s.At(x, y), vntools::sample::kSoldierColour, 10) ? 1 : 0;
        if (n > most) {
            most = n;
            best = x0;
        }
    }
    return best;
}

} // namespace vntest::programsoldier
