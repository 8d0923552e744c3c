/*
 * Defines the shared menu manager pointer, null until a manager sets it.
 */
#include "App/IMenuManager.h"

IMenuManager* IMenuManager::s_instance = nullptr;
