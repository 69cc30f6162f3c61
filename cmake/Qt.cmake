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
target_include_directories(ovrix_qt PUBLIC ${OVRIX_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/host/qt ${CMAKE_SOURCE_DIR}/gui)
target_link_libraries(ovrix_qt PUBLIC ${OVRIX_QT_LIBS} OpenGL::GL)
target_compile_definitions(ovrix_qt PUBLIC OVRIX_QT_MAJOR=${OVRIX_QT_MAJOR})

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
    add_executable(ovrixqt core/main.cpp $<TARGET_OBJECTS:ovrix_qt>)
    target_link_libraries(ovrixqt PRIVATE ovrix_core ${OVRIX_QT_LIBS} OpenGL::GL)
    add_dependencies(ovrixqt ovrix_data)
else()
    message(STATUS "The core has no emuMain yet: the program ovrixqt is not built")
endif()
