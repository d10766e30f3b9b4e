# The folders depend on each other one way, as ARCHITECTURE.md draws them: each folder's files
# include ("folder/...") only the folders listed for it here. The one pair that points both ways
# is the framework's own: the processor creates its editor, and the editor reads the processor.
# The tools, benchmarks and tests stand above everything and may include any of these; none of
# these may include them. Run by ctest: cmake -DSOURCE_DIR=<repo> -P CheckFolderDirections.cmake
cmake_minimum_required(VERSION 3.22) # for IN_LIST

set(allowed_engine engine)
set(allowed_klev klev)
set(allowed_state state engine klev)
set(allowed_presets presets state klev engine)
set(allowed_editor editor plugin presets state klev engine)
set(allowed_plugin plugin editor presets state klev engine)
set(folders engine klev state presets editor plugin)
set(top_folders ${folders} tools tests bench)

set(violations "")
set(count 0)
foreach(folder IN LISTS folders)
    file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    if(NOT files)
        message(FATAL_ERROR "no sources found in ${SOURCE_DIR}/${folder}")
    endif()
    foreach(file IN LISTS files)
        math(EXPR count "${count} + 1")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([^/\"]+)/" _ "${line}")
            set(target "${CMAKE_MATCH_1}")
            if(target IN_LIST top_folders AND NOT target IN_LIST allowed_${folder})
                file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
                list(JOIN allowed_${folder} ", " may)
                list(APPEND violations "${name}: ${line} (${folder}/ may include ${may})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "an include runs against the folders' direction:\n  ${text}")
endif()
message(STATUS "the folders' direction holds (${count} files)")
