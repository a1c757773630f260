/*
 * Writes "error:" and then the four bytes of the code, lowest first, to standard output, and ends
 * the process with exit code 0.
 */
#include "player/fail_with_code.h"

#include "player/player_context.h"

void failWithCode(Platform& platform, uint32_t code) {
    platform.writeFile(gContext.stdoutHandle, "error:", 6, &gContext.scratchWord);
    const char letters[4] = {static_cast<char>(code), static_cast<char>(code >> 8),
                             static_cast<char>(code >> 16), static_cast<char>(code >> 24)};
    platform.writeFile(gContext.stdoutHandle, letters, 4, &gContext.scratchWord);
    exitProcess(platform, 0);
}
