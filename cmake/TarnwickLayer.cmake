# Helpers that keep the per-folder CMake files short.
#
# tarnwick_layer(NAME <target> LIBS <libs...>)
#   A static library of every .cpp/.h in the calling folder and its
#   sub-folders, each of which is on the include path. Every layer gets the
#   strict string definitions, so encoding mistakes fail to compile.
function(tarnwick_layer)
    cmake_parse_arguments(ARG "" "NAME" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${ARG_NAME} STATIC ${sources})
    tarnwick_source_folders(folders ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${folders})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
    target_compile_definitions(${ARG_NAME} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                                   QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# tarnwick_source_folders(<out> <files...>)
#   The distinct folders that hold the given files.
function(tarnwick_source_folders out)
    set(folders "")
    foreach(file ${ARGN})
        get_filename_component(folder ${file} DIRECTORY)
        list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# tarnwick_tests(LAYER <folder> LIBS <libs...> [LABELS <labels...>] [DEPENDS <targets...>])
#   One test executable per tst_*.cpp in the calling folder and its
#   sub-folders, registered with CTest and run on the offscreen platform
#   inside a private home folder (the test support library's main sets that
#   up). A test's own folder is on its include path, for the helpers beside it.
function(tarnwick_tests)
    cmake_parse_arguments(ARG "" "LAYER" "LIBS;LABELS;DEPENDS" ${ARGN})
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(src ${tests})
        get_filename_component(base ${src} NAME_WE)
        get_filename_component(folder ${src} DIRECTORY)
        string(REPLACE "tst_" "" short ${base})
        set(target test_${ARG_LAYER}_${short})
        add_executable(${target} ${src})
        target_include_directories(${target} PRIVATE ${folder})
        target_link_libraries(${target} PRIVATE tarnwick_testsupport ${ARG_LIBS} Qt6::Test)
        if(ARG_DEPENDS)
            add_dependencies(${target} ${ARG_DEPENDS})
        endif()
        add_test(NAME ${ARG_LAYER}.${short} COMMAND ${target})
        set_tests_properties(${ARG_LAYER}.${short} PROPERTIES
            LABELS "${ARG_LAYER};${ARG_LABELS}"
            TIMEOUT 600
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARNWICK_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TARNWICK_CORPUS_DIR=${TARNWICK_CORPUS_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp print_suppressions=0")
    endforeach()
endfunction()
