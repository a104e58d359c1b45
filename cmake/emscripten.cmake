# The toolchain of the web page: Debian's Emscripten (apt-get install emscripten node-acorn).
#
#   cmake -S . -B build-web/build -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# scripts/web.sh configures and builds with it; the page is built from the same source lists
# as the desktop game (CMakeLists.txt, src/platform/web.cmake).
if(NOT EMSCRIPTEN_ROOT_PATH)
  set(EMSCRIPTEN_ROOT_PATH "$ENV{EMSCRIPTEN}")
endif()
if(NOT EMSCRIPTEN_ROOT_PATH)
  set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
endif()
if(NOT EXISTS "${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "No Emscripten in ${EMSCRIPTEN_ROOT_PATH} (apt-get install emscripten node-acorn, "
    "or set EMSCRIPTEN to its folder)")
endif()

# Debian's emcc runs its JavaScript optimizer with Debian's node modules (acorn), and is
# itself a Python program: Debian's Python, whatever else comes first on PATH. Set here for
# the checks made while configuring, and for each compile and link of the build.
set(KB_EMSCRIPTEN_ENV EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs)
set(ENV{EMSDK_PYTHON} /usr/bin/python3)
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${KB_EMSCRIPTEN_ENV})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${KB_EMSCRIPTEN_ENV})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${KB_EMSCRIPTEN_ENV})

include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
