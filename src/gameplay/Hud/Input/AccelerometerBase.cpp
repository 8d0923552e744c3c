/*
 * Keeps the newest acceleration sample beside the one from the last update, which clear()
 * overwrites, so a jump shows until the next update.
 */
#include "Hud/Input/AccelerometerBase.h"

void AccelerometerBase::moved(float x, float y, float z)
{
    m_x = x;
    m_y = y;
    m_z = z;
}

void AccelerometerBase::clear()
{
    m_previousX = m_x;
    m_previousY = m_y;
    m_previousZ = m_z;
}

void AccelerometerBase::update(int)
{
    clear();
}

void AccelerometerWin32::setWide(bool wide)
{
    if (wide)
        moved(-0.5f, 0.0f, 0.0f);
    else
        moved(0.0f, -0.5f, 0.0f);
    m_wide = wide;
}
