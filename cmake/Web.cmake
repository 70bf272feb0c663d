# The WebAssembly runtime: the engine's layers as in the native build, the
# parts of the Linux platform a browser has (SDL2 window on a WebGL canvas,
# libpng decoder, GL texture service, SDL2_mixer sound, log), and the web
# player, written with its page into VELMORA_WEB_OUT.
set(VELMORA_WEB_OUT ${CMAKE_BINARY_DIR}/web CACHE PATH "Folder the page and the runtime are written to")

# Emscripten's JavaScript passes at link time need Debian's node modules
# (node-acorn), which a Node.js from outside Debian does not look for; every
# link gets them, also when the tree is built without scripts/build-web.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")

# LuaBitOp is not in the web libraries; the engine's own "bit" stands in.
target_compile_definitions(velmora_bla PRIVATE VELMORA_OWN_BIT)

set(web_platform_dir ${CMAKE_SOURCE_DIR}/platform/linux)
set(web_platform_sources "")
# EglView only as the window's unused off-screen member: in a browser the
# window draws on its canvas.
foreach(name EglView ErrorPanel ErrorRepeats GLTextureService GLViewBase PanelFont PngImageDecoder Screenshot
             SdlKeyCodes SdlMixerSoundEngine SdlView SilentSoundEngine StderrLog QuietStderr)
  list(APPEND web_platform_sources ${web_platform_dir}/${name}.cpp)
endforeach()
add_library(velmora_platform STATIC ${web_platform_sources})
target_include_directories(velmora_platform PUBLIC ${web_platform_dir})
target_link_libraries(velmora_platform PUBLIC velmora_shell velmora::png velmora::sdl2
  PRIVATE velmora::sdl2_mixer)

set(web_player_sources ${CMAKE_SOURCE_DIR}/apps/web/main.cpp)
foreach(name ConsolePlayer DocumentCheck Options TouchScript)
  list(APPEND web_player_sources ${CMAKE_SOURCE_DIR}/apps/velmora/${name}.cpp)
endforeach()
add_executable(velmora ${web_player_sources})
target_include_directories(velmora PRIVATE ${CMAKE_SOURCE_DIR}/apps/velmora)
target_link_libraries(velmora PRIVATE velmora_platform velmora::minizip)
# GL ES 1.1 through the legacy GL emulation on a WebGL 1 context (the
# fixed-function-only variant reports errors for the client arrays). The
# page creates the module (MODULARIZE), writes the package into its file
# system and calls main with the player's options.
target_link_options(velmora PRIVATE
  -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0 -sMAX_WEBGL_VERSION=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sMODULARIZE=1 -sEXPORT_NAME=createVelmora -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1 "-sEXPORTED_RUNTIME_METHODS=[FS,callMain]"
  "-sEXPORTED_FUNCTIONS=[_main,_velmora_stop]"
  # SDL2's audio and timers call these helpers of emscripten's own library
  # (the first resumes the audio with the first click or key); their names
  # start with a dollar, which a command line made by CMake does not keep.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/sdl-helpers.json")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sdl-helpers.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_target_properties(velmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_WEB_OUT} SUFFIX ".js")

# The page beside the runtime, copied again whenever it changes.
set(web_page_files "")
foreach(page index.html velmora-page.js)
  add_custom_command(OUTPUT ${VELMORA_WEB_OUT}/${page}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/apps/web/${page} ${VELMORA_WEB_OUT}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/apps/web/${page} VERBATIM)
  list(APPEND web_page_files ${VELMORA_WEB_OUT}/${page})
endforeach()
add_custom_target(velmora_page ALL DEPENDS ${web_page_files})

# The unit tests that need neither GL nor a JVM, run under Node with the real
# file system (their fixtures are read from the source tree).
if(EXISTS ${VELMORA_WEB_PREFIX}/lib/libgtest.a)
  set(node_test_dirs foundation motion documents physics scripting xmlmodule)
  foreach(name ${node_test_dirs})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
    add_executable(node_test_${name} ${dir_sources} ${CMAKE_SOURCE_DIR}/tests/web/node/ShellAnchor.cpp)
    target_include_directories(node_test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_definitions(node_test_${name} PRIVATE VELMORA_OWN_BIT
      VELMORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests" VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      VELMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_compile_options(node_test_${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/web/NodeDeathTests.h)
    target_link_libraries(node_test_${name} PRIVATE velmora_platform
      ${VELMORA_WEB_PREFIX}/lib/libgtest_main.a ${VELMORA_WEB_PREFIX}/lib/libgtest.a)
    # The shell's GL calls resolve to the GL emulation; no test here draws.
    target_link_options(node_test_${name} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sLEGACY_GL_EMULATION=1
      -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sEXPORTED_FUNCTIONS=[_main,_velmora_node_shell_anchor])
    set_target_properties(node_test_${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node-tests SUFFIX ".js")
  endforeach()
endif()
