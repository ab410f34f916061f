# Shared helpers for the per-folder libraries and the tests.

set(TOLKARA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# Instruments a target in the sanitizer build; used for the core, text,
# session and shell libraries and their tests.
function(tolkara_sanitize target)
    if(TOLKARA_SANITIZE)
        target_compile_options(${target} PRIVATE ${TOLKARA_SANITIZER_FLAGS})
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# tolkara_library(NAME <target> [LIBS ...] [SANITIZE])
# One static library made of every .cpp in the current folder (not recursive).
function(tolkara_library)
    cmake_parse_arguments(ARG "SANITIZE" "NAME" "LIBS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(${ARG_NAME} STATIC ${sources} ${headers})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
    if(ARG_SANITIZE)
        tolkara_sanitize(${ARG_NAME})
    endif()
endfunction()

# tolkara_test(NAME <name> SOURCES ... [LIBS ...] [SERVICES dbus x pulse tray]
#              [LABELS ...] [TIMEOUT s] [SERIAL] [SANITIZE] [ENV VAR=value ...])
# A QtTest executable run by CTest. SERVICES start real, private daemons
# for this test only (tests/support/with-services). Tests see a model catalogue
# that offers nothing, so nothing is ever downloaded from outside the machine.
function(tolkara_test)
    cmake_parse_arguments(ARG "SERIAL;SANITIZE" "NAME;TIMEOUT" "SOURCES;LIBS;SERVICES;LABELS;ENV;ARGS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LIBS})
    set(labels ${ARG_LABELS})
    if(ARG_SANITIZE)
        tolkara_sanitize(${ARG_NAME})
        list(APPEND labels sanitized)
        add_dependencies(sanitized_tests ${ARG_NAME})
    elseif(TOLKARA_SANITIZE)
        # The sanitizer build only builds and runs the instrumented tests.
        set_target_properties(${ARG_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    set(command $<TARGET_FILE:${ARG_NAME}> ${ARG_ARGS})
    if(ARG_SERVICES)
        string(REPLACE ";" "," services "${ARG_SERVICES}")
        set(command ${CMAKE_SOURCE_DIR}/tests/support/with-services --${services} -- ${command})
    endif()
    add_test(NAME ${ARG_NAME} COMMAND ${command})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOLKARA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLKARA_MODEL_CATALOGUE=${CMAKE_SOURCE_DIR}/tests/support/empty-catalogue.json;${ARG_ENV}")
    if(ARG_SERIAL)
        set_tests_properties(${ARG_NAME} PROPERTIES RUN_SERIAL ON)
    endif()
endfunction()
