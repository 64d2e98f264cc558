#pragma once

#include "RenderOptions.h"

// sorvel-render INPUT OUTPUT: renders a WAV file through the plug-in.
// Throws ToolError.
void runRender (const RenderOptions& options);

// sorvel-render --list-params: prints the plug-in's parameters (after
// --state and --set, so that a value can be tried out) on stdout.
void listParameters (const RenderOptions& options);

// sorvel-render --save-preset FILE without INPUT and OUTPUT: writes the
// sound of --state, --preset and --set as a Sorvel preset file.
void savePreset (const RenderOptions& options);
