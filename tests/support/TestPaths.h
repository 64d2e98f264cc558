#pragma once

// Where the test programs find what the build made and where they put their
// output. The paths are absolute and differ from checkout to checkout, so they
// are compiled into TestPaths.cpp alone: every other test source compiles the
// same wherever the checkout lives, and the compiler cache can share it.
namespace sorvel::test
{
const char* outputFolder();         // scratch files and pictures for a look by eye
const char* sourceFolder();         // the checkout (test data such as the fuzz corpus)
const char* vst3Bundle();           // the built Sorvel.vst3
const char* lv2Bundle();            // the built Sorvel.lv2 (a folder)
const char* renderTool();           // the built sorvel-render
const char* thirdPartyVst3Folder(); // Debian's packaged VST3 effects
const char* projectVersion();       // the version the build description gives the project
} // namespace sorvel::test
