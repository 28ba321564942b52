# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCONSOLE_CORE_ONLY=ON
# The "-posix" compilers use the POSIX thread model (winpthreads): GCC 12's
# libstdc++ has std::thread and std::mutex only there. By default everything is
# linked statically, so uart.dll and the programs need no MinGW DLL beside
# them. With Qt, which is built as DLLs on the MinGW runtime DLLs, the programs
# share that runtime (CONSOLE_MINGW_SHARED_RUNTIME=ON); CONSOLE_MINGW_EXTRA_ROOT
# adds a prefix (Qt's) to the places searched for libraries and packages.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${MINGW_TRIPLET}-dlltool)

set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CONSOLE_MINGW_SHARED_RUNTIME CONSOLE_MINGW_EXTRA_ROOT)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${CONSOLE_MINGW_EXTRA_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CONSOLE_MINGW_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
endif()
