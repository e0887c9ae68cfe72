# Finds every library the client uses and exposes each as an imported target.
# Some are found ahead of the modules that will use them (Lua host, HTTP fetch,
# crypto, property lists, picture formats); a target links a library only once
# its sources include it.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS system filesystem thread date_time locale)
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(BZip2 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Iconv REQUIRED)
find_package(OpenAL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)

pkg_check_modules(LUA51      REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(PLIST      REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(PLISTPP    REQUIRED IMPORTED_TARGET libplist++-2.0)
pkg_check_modules(SNDFILE    REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)

# Irrlicht 1.8 on Debian ships neither a .pc nor a CMake config file.
find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY NAMES Irrlicht REQUIRED)
if(NOT TARGET Irrlicht::Irrlicht)
  add_library(Irrlicht::Irrlicht UNKNOWN IMPORTED)
  set_target_properties(Irrlicht::Irrlicht PROPERTIES
    IMPORTED_LOCATION "${IRRLICHT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${IRRLICHT_INCLUDE_DIR}")
endif()

if(CUBECLIENT_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CUBECLIENT_BENCH)
  find_package(benchmark REQUIRED)
endif()

find_program(XVFB_RUN xvfb-run)
# The test peer needs only the standard library of the system Python.
if(EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter)
