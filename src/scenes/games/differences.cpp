/*
 * Registers the scene; its class is defined whole in the header.
 */
#include "scenes/games/differences.h"

KIDSAPP_SCENE("scenes.games.differences", scenes::DifferencesScene);
