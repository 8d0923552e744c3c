/*
 * Gives up one reference; a record never grabbed goes from 0 to -1 and is not deleted.
 */
#include "Scene/Engine/CustomUserData.h"

void CustomUserData::drop()
{
    if (m_refCount-- == 1)
        delete this;
}
