# Precompiled headers, off by default. With them on, Irrlicht, Boost's property
# tree and signals, the standard headers most sources use (and googletest or
# the benchmark library for those binaries) are parsed once per target.
#
# Measured on the Debug + sanitizer build of scripts/test (gcc 12, a shared
# 8-core machine): there the compile time goes into generating instrumented
# code at -O0, not into parsing headers, and loading a precompiled header costs
# every source more than it saves. The program's header is some 210 MB: a small
# source took about 2.5 s of compiler time without it and 6 s with it, the map
# 6 s and 10 s, most of the difference system time. Even googletest's alone
# (87 MB) made a test source slower, 17.5 s against 19 s. Switch it on where
# mapping a large file is cheap, and measure first (CCACHE_DISABLE=1, the
# compiler's user and system time).
#
# With ccache the precompiled header and its users are cached only with these
# sloppiness settings and, for gcc, -fpch-preprocess: both are set here, so
# that a fresh machine's ccache hits as well as a tuned one.
option(CUBECLIENT_PCH "Precompile the heavy library headers" OFF)

set(CUBECLIENT_PCH_HEADERS
  <algorithm> <cstdint> <cstring> <functional> <map> <memory> <mutex> <string> <vector>
  <irrlicht.h>
  <boost/property_tree/ptree.hpp> <boost/signals2/signal.hpp>)

if(CUBECLIENT_PCH AND CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # No time stamp in the precompiled header, so that its users hash the same.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>)
  endif()
endif()

# cubeclient_precompile(<target> [<extra header>...])
function(cubeclient_precompile target)
  if(CUBECLIENT_PCH)
    target_precompile_headers(${target} PRIVATE ${CUBECLIENT_PCH_HEADERS} ${ARGN})
  endif()
endfunction()
