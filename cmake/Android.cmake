# The device build: libgame.so with the JNI entry points, on the engine and
# the platform's GL ES 1.x, log and android libraries. No SDL or EGL view, no
# desktop programs, no tests: the Java activity owns the surface and drives
# the bridge, and platform/android registers the platform services.
file(GLOB VELMORA_JNI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Classes/framework/Jni*.cpp)
file(GLOB_RECURSE VELMORA_ANDROID_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/android/*.cpp)
add_library(game SHARED ${VELMORA_JNI_SOURCES} ${VELMORA_ANDROID_PLATFORM_SOURCES})
# The bridge's host hooks (JvmHost.h: start-up, surface created and changed)
# and the platform services are platform/android's to provide.
target_include_directories(game PRIVATE ${CMAKE_SOURCE_DIR}/platform/android)
target_link_libraries(game PRIVATE velmora_engine velmora::jni velmora::gles velmora::log velmora::android)
target_link_options(game PRIVATE "LINKER:--no-undefined")
