#pragma once
// The engine's entry points, for code that reached them here.
#include "engine/engine.h"
