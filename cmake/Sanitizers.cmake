# Memory and undefined-behaviour faults must fail the test run, not scroll by.
set(ORVANTA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${ORVANTA_SANITIZER_FLAGS} -g)
add_link_options(${ORVANTA_SANITIZER_FLAGS})
