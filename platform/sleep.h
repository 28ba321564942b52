#pragma once

// Blocks the calling thread for the given number of milliseconds.
#ifdef _WIN32
// The kernel's own Sleep (declared as windows.h does, so both may be included).
extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
#else
void Sleep(unsigned long milliseconds);
#endif
