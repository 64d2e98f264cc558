/*
 * Hands out the values that the build passes in as macros, with a fallback for each one it does
 * not define, so the file compiles either way. The functions return string literals, which stay
 * valid for the whole run and must not be freed or changed.
 */
#include "TestPaths.h"

#ifndef SORVEL_OUTPUT_DIR
 #define SORVEL_OUTPUT_DIR ""
#endif
#ifndef SORVEL_SOURCE_DIR
 #define SORVEL_SOURCE_DIR ""
#endif
#ifndef SORVEL_VST3_BUNDLE
 #define SORVEL_VST3_BUNDLE ""
#endif
#ifndef SORVEL_LV2_BUNDLE
 #define SORVEL_LV2_BUNDLE ""
#endif
#ifndef SORVEL_RENDER_TOOL
 #define SORVEL_RENDER_TOOL ""
#endif
#ifndef SORVEL_THIRD_PARTY_VST3_DIR
 #define SORVEL_THIRD_PARTY_VST3_DIR ""
#endif
#ifndef SORVEL_PROJECT_VERSION
 #define SORVEL_PROJECT_VERSION ""
#endif

namespace sorvel::test
{
const char* outputFolder() { return SORVEL_OUTPUT_DIR; }
const char* sourceFolder() { return SORVEL_SOURCE_DIR; }
const char* vst3Bundle() { return SORVEL_VST3_BUNDLE; }
const char* lv2Bundle() { return SORVEL_LV2_BUNDLE; }
const char* renderTool() { return SORVEL_RENDER_TOOL; }
const char* thirdPartyVst3Folder() { return SORVEL_THIRD_PARTY_VST3_DIR; }
const char* projectVersion() { return SORVEL_PROJECT_VERSION; }
} // namespace sorvel::test
