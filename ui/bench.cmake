# keystroke_bench: how long a keystroke takes to reach the output box, with the real window.
# Not a test (it only prints figures); run it by hand:
#   cmake --build BUILD --target run_keystroke_bench
# or see the command at the top of keystroke_bench.cpp.
add_executable(keystroke_bench keystroke_bench.cpp)
# The program's icon and manifest, so the bench measures the same controls as the program has.
target_link_libraries(keystroke_bench PRIVATE zoriven_ui zoriven_resources zoriven_sample_text zoriven_testing
                                              zoriven_warnings)
zoriven_add_wine_run_target(run_keystroke_bench keystroke_bench)
