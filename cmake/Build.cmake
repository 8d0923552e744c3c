# Compiler flags, sanitizers, ccache and the helpers every folder uses.

find_program(VN_CCACHE ccache)
if(VN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VN_CCACHE})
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
endif()

# Fuzz builds instrument the libraries too, so the fuzzers see coverage inside the parsers
# rather than only in the target files.
if(VN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# vn_add_library(NAME DIR <dir> [SOURCES <sub>] [DEPS ...] [PRIVATE_DEPS ...])
# A static library from every source below <dir>/<sub> (default "src"), public headers in
# <dir>/include. New files are picked up on the next build without touching this list.
function(vn_add_library name)
  cmake_parse_arguments(A "" "DIR;SOURCES" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_SOURCES)
    set(A_SOURCES src)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/${A_SOURCES}/*.cpp ${A_DIR}/${A_SOURCES}/*.c)
  if(NOT srcs)
    # A library whose sources have not landed yet still gives its headers and dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${A_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${A_DIR}/include PRIVATE ${A_DIR}/${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()
