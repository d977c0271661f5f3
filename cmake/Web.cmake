# The browser build: the game library and the page's program, compiled by emscripten against the
# libraries scripts/install-web-deps built from Debian's sources (LAPIDA_WEB_PREFIX). No server,
# no tests, no benchmarks: the page talks to a lapida-server on its own origin.
set(LAPIDA_WEB_PREFIX "$ENV{HOME}/.cache/lapida-web/prefix" CACHE PATH "where install-web-deps put the libraries")
if(NOT EXISTS "${LAPIDA_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${LAPIDA_WEB_PREFIX}: run scripts/install-web-deps first")
endif()

set(LAPIDA_VERSION_TEXT "${PROJECT_VERSION}")
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS src/*.cpp)
# Desktop-only back ends; their web twins are named *Web.cpp, and desktop builds leave those out.
list(FILTER GAME_SOURCES EXCLUDE REGEX ".*/src/app/(verify_)?main\\.cpp$")
set(LAPIDA_DESKTOP_ONLY HttpClient.cpp CrashHandler.cpp)
foreach(f ${LAPIDA_DESKTOP_ONLY})
  list(FILTER GAME_SOURCES EXCLUDE REGEX ".*/src/platform/.*/${f}$")
endforeach()

# Header-only libraries from Debian's own packages, without the rest of /usr/include (the host's
# C library headers must not shadow emscripten's).
set(LAPIDA_WEB_HOSTINC ${CMAKE_CURRENT_BINARY_DIR}/hostinc)
file(MAKE_DIRECTORY ${LAPIDA_WEB_HOSTINC})
foreach(d nlohmann CLI)
  if(NOT EXISTS ${LAPIDA_WEB_HOSTINC}/${d})
    file(CREATE_LINK /usr/include/${d} ${LAPIDA_WEB_HOSTINC}/${d} SYMBOLIC)
  endif()
endforeach()

list(FILTER GAME_SOURCES EXCLUDE REGEX ".*/StatusWeb\\.cpp$")
add_library(lapida_game STATIC ${GAME_SOURCES})
target_include_directories(lapida_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}
  ${LAPIDA_WEB_PREFIX}/include ${LAPIDA_WEB_PREFIX}/include/SDL2 ${LAPIDA_WEB_HOSTINC})
target_compile_definitions(lapida_game PUBLIC
  LAPIDA_VERSION_TEXT="${LAPIDA_VERSION_TEXT}"
  LAPIDA_ASSETS_DIR="/assets"
  LAPIDA_WEB=1)

# The test probe is only called from the page: in the program itself, or the linker drops it.
add_executable(lapida src/app/main.cpp src/platform/engine/StatusWeb.cpp)
# Static libraries by path: a -l flag would make emscripten pull in its own downloading ports.
target_link_libraries(lapida PRIVATE lapida_game
  ${LAPIDA_WEB_PREFIX}/lib/libSDL2_ttf.a ${LAPIDA_WEB_PREFIX}/lib/libSDL2_image.a
  ${LAPIDA_WEB_PREFIX}/lib/libSDL2_mixer.a ${LAPIDA_WEB_PREFIX}/lib/libSDL2.a
  ${LAPIDA_WEB_PREFIX}/lib/libfreetype.a ${LAPIDA_WEB_PREFIX}/lib/libpng16.a ${LAPIDA_WEB_PREFIX}/lib/libz.a
  ${LAPIDA_WEB_PREFIX}/lib/libbox2d.a)
target_link_options(lapida PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','ccall']"
  # SDL 2.26's audio needs these; from a file, as the names start with a '$' no shell must see.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-library-funcs.json"
  "--preload-file=${CMAKE_CURRENT_SOURCE_DIR}/assets@/assets")
# The faces the game draws with, where the font loader looks for them.
foreach(face DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique)
  set(font /usr/share/fonts/truetype/dejavu/${face}.ttf)
  if(EXISTS ${font})
    target_link_options(lapida PRIVATE "--preload-file=${font}@${font}")
  endif()
endforeach()
set_target_properties(lapida PROPERTIES SUFFIX ".js")
