# The Qt host, the main window and the dialogs, and the program itself.
# Qt 6 by default; OVRIX_QT5 builds the same sources against Qt 5.

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

if(OVRIX_QT5)
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Multimedia OpenGL)
    set(OVRIX_QT_LIBS Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Multimedia Qt5::OpenGL)
    set(OVRIX_QT_MAJOR 5)
else()
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Multimedia)
    set(OVRIX_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets Qt6::Multimedia)
    set(OVRIX_QT_MAJOR 6)
endif()
find_package(OpenGL REQUIRED)

file(GLOB OVRIX_QT_SOURCES CONFIGURE_DEPENDS
    host/qt/*.cpp host/qt/*.h gui/*.cpp gui/*.h gui/*.ui resources/*.qrc)
add_library(ovrix_qt OBJECT ${OVRIX_QT_SOURCES})
target_include_directories(ovrix_qt PUBLIC ${OVRIX_INCLUDE_DIRS})
target_link_libraries(ovrix_qt PUBLIC ${OVRIX_QT_LIBS} OpenGL::GL)
target_compile_definitions(ovrix_qt PUBLIC OVRIX_QT_MAJOR=${OVRIX_QT_MAJOR})
# The forms' headers that uic writes (ui_*.h) are included by the tests of the dialogs too.
get_property(OVRIX_MULTI_CONFIG GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(OVRIX_MULTI_CONFIG)
    target_include_directories(ovrix_qt PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/ovrix_qt_autogen/include_$<CONFIG>)
else()
    target_include_directories(ovrix_qt PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/ovrix_qt_autogen/include)
endif()

# The interface translations: resources/translations/*.ts compiled by the toolkit's own
# lrelease and carried as resources under ":/translations". Without lrelease the program
# is built in English only. New texts of the interface reach a .ts file with
#   lupdate -locations none gui host/qt -ts resources/translations/ovrix_ru.ts
if(OVRIX_QT5)
    # Qt 5's own lrelease sits beside its qmake (the one in the path may be another version's).
    get_target_property(OVRIX_QMAKE Qt5::qmake IMPORTED_LOCATION)
    get_filename_component(OVRIX_QT_BIN_DIR "${OVRIX_QMAKE}" DIRECTORY)
    find_program(OVRIX_LRELEASE NAMES lrelease HINTS "${OVRIX_QT_BIN_DIR}" NO_DEFAULT_PATH)
else()
    find_package(Qt6 QUIET COMPONENTS LinguistTools)
    if(TARGET Qt6::lrelease)
        get_target_property(OVRIX_LRELEASE Qt6::lrelease IMPORTED_LOCATION)
    endif()
endif()
file(GLOB OVRIX_TS_FILES CONFIGURE_DEPENDS resources/translations/*.ts)
if(OVRIX_LRELEASE AND OVRIX_TS_FILES)
    set(OVRIX_QM_DIR ${CMAKE_BINARY_DIR}/translations)
    set(OVRIX_TRANSLATIONS_QRC "<RCC><qresource prefix=\"/translations\">\n")
    foreach(ts ${OVRIX_TS_FILES})
        get_filename_component(name ${ts} NAME_WE)
        add_custom_command(OUTPUT ${OVRIX_QM_DIR}/${name}.qm
            COMMAND ${OVRIX_LRELEASE} -silent ${ts} -qm ${OVRIX_QM_DIR}/${name}.qm
            DEPENDS ${ts} VERBATIM)
        string(APPEND OVRIX_TRANSLATIONS_QRC "<file>${name}.qm</file>\n")
    endforeach()
    string(APPEND OVRIX_TRANSLATIONS_QRC "</qresource></RCC>\n")
    file(CONFIGURE OUTPUT ${OVRIX_QM_DIR}/translations.qrc CONTENT "${OVRIX_TRANSLATIONS_QRC}")
    if(OVRIX_QT5)
        qt5_add_resources(OVRIX_TRANSLATION_SOURCES ${OVRIX_QM_DIR}/translations.qrc)
    else()
        qt6_add_resources(OVRIX_TRANSLATION_SOURCES ${OVRIX_QM_DIR}/translations.qrc)
    endif()
    target_sources(ovrix_qt PRIVATE ${OVRIX_TRANSLATION_SOURCES})
else()
    message(STATUS "No lrelease for Qt ${OVRIX_QT_MAJOR}: the program is built without its translations")
endif()

# The program's start-up (emuMain) belongs to the core; the program is built once the core
# provides it.
set(OVRIX_HAVE_EMUMAIN OFF)
foreach(source ${OVRIX_CORE_SOURCES})
    file(STRINGS ${source} definition REGEX "^int emuMain\\(")
    if(definition)
        set(OVRIX_HAVE_EMUMAIN ON)
    endif()
endforeach()

if(OVRIX_HAVE_EMUMAIN)
    add_executable(ovrixqt app/main.cpp $<TARGET_OBJECTS:ovrix_qt>)
    target_link_libraries(ovrixqt PRIVATE ovrix_core ${OVRIX_QT_LIBS} OpenGL::GL)
    add_dependencies(ovrixqt ovrix_data)
else()
    message(STATUS "The core has no emuMain yet: the program ovrixqt is not built")
endif()
