# Warnings for our own sources only: JUCE's sources compile in the same targets and have
# warnings of their own that are not ours to fix. Our sources see JUCE's headers as system
# headers (-isystem overrides the plain -I JUCE adds for the same folder), so a warning that
# JUCE's inline code raises under our stricter flags is not reported as ours either.
set(TANDREL_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Wformat=2
    -isystem "${JUCE_MODULES_DIR}")

# CI (which sets CI=true) fails on any warning of ours; a developer's build only shows them.
set(tandrel_in_ci OFF)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" MATCHES "^(0|[Ff][Aa][Ll][Ss][Ee]|[Nn][Oo])$")
    set(tandrel_in_ci ON)
endif()
option(TANDREL_WARNINGS_AS_ERRORS "Fail the build on any warning in our own sources" ${tandrel_in_ci})
if(TANDREL_WARNINGS_AS_ERRORS)
    list(APPEND TANDREL_WARNING_FLAGS -Werror)
endif()

function(tandrel_enable_warnings target)
    target_compile_options(${target} PRIVATE ${TANDREL_WARNING_FLAGS})
endfunction()
