# Warnings for our own sources only: JUCE's sources compile in the same targets and have
# warnings of their own that are not ours to fix.
set(TANDREL_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Wformat=2)

function(tandrel_enable_warnings target)
    target_compile_options(${target} PRIVATE ${TANDREL_WARNING_FLAGS})
endfunction()
