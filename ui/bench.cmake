# SPDX-License-Identifier: GPL-3.0-or-later
# The window's benchmarks. Not tests (they only print figures); run them by hand:
#   cmake --build BUILD --target run_keystroke_bench   (a keystroke to the output box)
#   cmake --build BUILD --target run_soak_bench        (50 cycles of pasting and deleting)
# or see the command at the top of each source.
add_library(zoriven_bench_text STATIC bench_text.cpp)
target_link_libraries(zoriven_bench_text PUBLIC zoriven_sample_text PRIVATE zoriven_warnings)
target_include_directories(zoriven_bench_text PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

foreach(_bench keystroke_bench soak_bench)
  add_executable(${_bench} ${_bench}.cpp)
  # The program's icon and manifest, so the bench measures the same controls as the program has.
  target_link_libraries(${_bench} PRIVATE zoriven_ui zoriven_resources zoriven_bench_text
                                          zoriven_testing zoriven_warnings psapi)
  zoriven_add_wine_run_target(run_${_bench} ${_bench})
endforeach()
