#pragma once
// The build's platform tags of the program banners: "[OS][compiler version][N bit] ".

#include <string>

std::string buildPlatformTags();
