#pragma once

// <windows.h> without the parts the program never uses, and without its min and max macros, which would
// break std::min and std::max in every file that includes it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
