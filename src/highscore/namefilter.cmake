# The player-name filter: a library of its own, because the high-score service masks with the same list.
add_library(skarvel_namefilter STATIC ${CMAKE_CURRENT_LIST_DIR}/PlayerNameFilter.cpp)
target_include_directories(skarvel_namefilter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(skarvel_namefilter PUBLIC skarvel_support)

add_executable(player_name_filter_tests ${CMAKE_CURRENT_LIST_DIR}/tests/PlayerNameFilterTest.cpp)
target_link_libraries(player_name_filter_tests PRIVATE skarvel_namefilter GTest::gtest_main)
gtest_discover_tests(player_name_filter_tests)

# Fuzz target, built only by a compiler with libFuzzer (clang) and run on demand:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz && cmake --build build-fuzz --target player_name_filter_fuzz
#   build-fuzz/src/highscore/player_name_filter_fuzz -max_total_time=240 -max_len=64
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
]] SKARVEL_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
if(SKARVEL_HAVE_LIBFUZZER)
  # The text helper is compiled in as well, so that the fuzzer sees the coverage of the word scan.
  add_executable(player_name_filter_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/PlayerNameFilterFuzz.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/PlayerNameFilter.cpp
                                         ${PROJECT_SOURCE_DIR}/src/support/Text.cpp)
  target_include_directories(player_name_filter_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                                                             ${PROJECT_SOURCE_DIR}/src/support)
  target_compile_options(player_name_filter_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(player_name_filter_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
