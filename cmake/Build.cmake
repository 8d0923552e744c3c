# Compiler flags, sanitizers, ccache and the helpers every folder uses.

# Unity builds compile a target's sources in batches, each batch one translation unit that
# includes its sources: the headers are parsed and their templates instantiated once a batch
# rather than once a source, which takes about two thirds off compiling the sources it batches.
# scripts/test.sh uses them. Editing one source recompiles its whole batch, so they are off by
# default. Sources that define a file-local name another source of their target defines too go
# into different batches (cmake/UnityAlone.cmake).
option(VN_UNITY_BUILD "Compile each target's sources in batches, one translation unit a batch" OFF)
set(VN_UNITY_BATCH 16 CACHE STRING "Sources in one batch of a unity build")
if(VN_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VN_UNITY_BATCH})
  # GCC takes a source included from a batch for a header and warns of every class derived from
  # a file-local one (a test fixture in an unnamed namespace): in a batch the source is still
  # compiled once, which is all the warning is about.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

# Clang reports some warnings differently behind a precompiled header (an unused private field
# it does not report without one), so by default only GCC builds precompile. Unity builds keep
# them: the sources compiled on their own and the targets left out of batches need them most.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VN_PRECOMPILE_DEFAULT ON)
else()
  set(VN_PRECOMPILE_DEFAULT OFF)
endif()
option(VN_PRECOMPILED_HEADERS "Precompile the standard, GoogleTest and Boost headers of the big targets"
       ${VN_PRECOMPILE_DEFAULT})
option(VN_USE_LLD "Link with lld when the compiler can use it" ON)
# The sanitizer builds link every test program against shared libraries: dozens of programs
# then share one copy of the instrumented code instead of each linking hundreds of megabytes.
option(VN_SHARED_LIBS "Build the engine, framework and game libraries as shared libraries" OFF)
if(VN_SHARED_LIBS)
  set(VN_LIBRARY_TYPE SHARED)
  # The framework's entry calls the program's NewApp, which programs without that entry (tests,
  # tools) do not define and never reach.
  add_link_options(LINKER:--allow-shlib-undefined)
else()
  set(VN_LIBRARY_TYPE STATIC)
endif()
option(VN_LINE_TABLES "Sanitizer builds keep only line tables in their debug information (-g1)" ON)

find_program(VN_CCACHE ccache)
if(VN_CCACHE)
  # Compiles that use a precompiled header are cached only with these sloppinesses (the
  # header's own __DATE__/__TIME__ and macro checks are what they relax).
  set(launcher ${VN_CCACHE})
  if(VN_PRECOMPILED_HEADERS)
    set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros ${VN_CCACHE})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

# Single precision stays single precision: no contraction into FMA, no fast-math.
add_compile_options(-ffp-contract=off -fno-strict-aliasing
                    $<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
                    -Wno-unused-parameter)

if(VN_WERROR)
  add_compile_options(-Werror)
endif()

if(VN_SANITIZE)
  add_compile_options(-fsanitize=${VN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${VN_SANITIZE})
  # The address and undefined-behaviour checks leave pointer-laden data at every checked site
  # (over 150 MB in a game test program): position independent, each pointer is a relocation
  # the linker writes and every start of the program applies. Fixed addresses cost neither.
  if(VN_SANITIZE MATCHES "address")
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  endif()
  # Line tables are all a sanitizer report needs (functions, files and lines of every frame);
  # the full debug information of variables and types costs a good part of each compile and
  # most of each link. Turn VN_LINE_TABLES off to step through a sanitized build in a debugger.
  if(VN_LINE_TABLES AND CMAKE_BUILD_TYPE MATCHES "Debug|RelWithDebInfo")
    add_compile_options(-g1)
  endif()
endif()

if(VN_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VN_HAVE_LLD)
  if(VN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Fuzz builds instrument the libraries too, so the fuzzers see coverage inside the parsers
# rather than only in the target files.
if(VN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# vn_precompile(TARGET [HEADER...]): precompiles the standard headers most sources include,
# and the given ones, for the C++ sources of TARGET. Only headers outside the tree: a change to
# one of the project's own would rebuild every source of the target.
set(VN_COMMON_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <limits> <map> <memory> <mutex> <new> <string> <thread> <utility> <vector>)
function(vn_precompile target)
  if(NOT VN_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers "")
  foreach(h ${VN_COMMON_HEADERS} ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vn_add_library(NAME DIR <dir> [SOURCES <sub>] [DEPS ...] [PRIVATE_DEPS ...] [EXCLUDE <file>...])
# A library (static; shared with VN_SHARED_LIBS) from every source below <dir>/<sub> (default "src"), public headers in
# <dir>/include. New files are picked up on the next build without touching this list.
function(vn_add_library name)
  cmake_parse_arguments(A "" "DIR;SOURCES" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(NOT A_SOURCES)
    set(A_SOURCES src)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/${A_SOURCES}/*.cpp ${A_DIR}/${A_SOURCES}/*.c)
  if(A_EXCLUDE)
    list(REMOVE_ITEM srcs ${A_EXCLUDE})
  endif()
  if(NOT srcs)
    # A library whose sources have not landed yet still gives its headers and dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${A_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} ${VN_LIBRARY_TYPE} ${srcs})
  target_include_directories(${name} PUBLIC ${A_DIR}/include PRIVATE ${A_DIR}/${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  list(LENGTH srcs count)
  if(count GREATER_EQUAL 8)
    vn_precompile(${name})
  endif()
endfunction()
