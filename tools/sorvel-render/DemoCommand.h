#pragma once

#include "RenderOptions.h"

// sorvel-render --demo FOLDER: synthesises a short loop, renders it through
// Sorvel with its defaults and with the Low Pass lane on, and writes the
// WAV files and one picture per render into FOLDER. Throws ToolError.
void runDemo (const RenderOptions& options);
