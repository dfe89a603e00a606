// The Win32 API for the Windows layer's sources, without the min and max
// macros and the parts of the API that the layer does not use.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
