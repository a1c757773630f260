#pragma once
// The offline render, for code that reached it here.
#include "engine/render_song.h"
