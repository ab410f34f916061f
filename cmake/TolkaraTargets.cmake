# Shared helpers for the per-folder libraries and the tests.

# The sanitizer builds instrument every library and test marked SANITIZE.
# address (ASan and UBSan) runs all those tests; thread (TSan) the tests of the
# folders whose code runs threads of its own.
set(TOLKARA_THREAD_SANITIZED_TESTS core engines/audio engines/speech session)
# The sanitizers' dlopen() is the caller the loader sees, so only an old-style
# RPATH of the executable still leads it to the npm libraries.
if(TOLKARA_SANITIZE STREQUAL "address")
    set(TOLKARA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    set(TOLKARA_SANITIZER_LINK_FLAGS -fsanitize=address,undefined -Wl,--disable-new-dtags)
elseif(TOLKARA_SANITIZE STREQUAL "thread")
    set(TOLKARA_SANITIZER_FLAGS -fsanitize=thread)
    set(TOLKARA_SANITIZER_LINK_FLAGS -fsanitize=thread -Wl,--disable-new-dtags)
    # An instrumented executable tells the sanitizer of Qt's queued calls and
    # thread joins (tests/support/QtThreadHandoff.cpp).
    foreach(symbol _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv
                   _ZN7QThread5startENS_8PriorityE _ZN7QThread4waitE14QDeadlineTimer)
        list(APPEND TOLKARA_THREAD_HANDOFF_FLAGS -Wl,--wrap=${symbol})
    endforeach()
elseif(TOLKARA_SANITIZE)
    message(FATAL_ERROR "TOLKARA_SANITIZE is address, thread or OFF, not ${TOLKARA_SANITIZE}")
endif()

# Instruments a target in the sanitizer builds.
function(tolkara_sanitize target)
    if(TOLKARA_SANITIZE)
        target_compile_options(${target} PRIVATE ${TOLKARA_SANITIZER_FLAGS} -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC ${TOLKARA_SANITIZER_LINK_FLAGS})
        get_target_property(type ${target} TYPE)
        if(TOLKARA_SANITIZE STREQUAL "thread" AND type STREQUAL "EXECUTABLE")
            target_link_options(${target} PRIVATE ${TOLKARA_THREAD_HANDOFF_FLAGS})
            target_link_libraries(${target} PRIVATE
                "$<LINK_LIBRARY:WHOLE_ARCHIVE,tolkara_qt_thread_handoff>")
        endif()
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
    set(environment ${ARG_ENV})
    if(ARG_SANITIZE AND TOLKARA_SANITIZE STREQUAL "thread")
        file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT folder IN_LIST TOLKARA_THREAD_SANITIZED_TESTS)
            set(ARG_SANITIZE OFF)
        endif()
    endif()
    if(ARG_SANITIZE AND TOLKARA_SANITIZE)
        tolkara_sanitize(${ARG_NAME})
        list(APPEND labels sanitized)
        add_dependencies(sanitized_tests ${ARG_NAME})
        # QProcess starts programs through a vfork-style clone, after which the
        # thread sanitizer would refuse to start threads.
        set(support ${CMAKE_SOURCE_DIR}/tests/support)
        list(APPEND environment
            "LSAN_OPTIONS=suppressions=${support}/lsan.supp"
            "UBSAN_OPTIONS=print_stacktrace=1"
            "TSAN_OPTIONS=suppressions=${support}/tsan.supp:second_deadlock_stack=1:die_after_fork=0")
    elseif(TOLKARA_SANITIZE)
        # A sanitizer build only builds and runs the instrumented tests.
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
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOLKARA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLKARA_MODEL_CATALOGUE=${CMAKE_SOURCE_DIR}/tests/support/empty-catalogue.json;${environment}")
    if(ARG_SERIAL)
        set_tests_properties(${ARG_NAME} PROPERTIES RUN_SERIAL ON)
    endif()
endfunction()
