# Libraries of a device build (the NDK's toolchain file sets ANDROID). The
# platform's own libraries come from the NDK sysroot: GLESv1_CM, log, android,
# zlib, and jni.h. The others (Lua 5.1, LuaSocket's cores, LuaBitOp, Box2D,
# TinyXML, minizip) are built for the device's ABI beforehand and found under
# CMAKE_FIND_ROOT_PATH or CMAKE_PREFIX_PATH; see docs/android.md.
function(velmora_device_lib target header library)
  find_path(_vm_${target}_inc ${header} PATH_SUFFIXES lua5.1 minizip)
  find_library(_vm_${target}_lib ${library})
  if(NOT _vm_${target}_inc OR NOT _vm_${target}_lib)
    message(FATAL_ERROR "Missing dependency '${library}' for ${ANDROID_ABI}: build it for the device and add its prefix to CMAKE_PREFIX_PATH (docs/android.md)")
  endif()
  add_library(velmora::${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(velmora::${target} INTERFACE ${_vm_${target}_inc})
  target_link_libraries(velmora::${target} INTERFACE ${_vm_${target}_lib})
endfunction()

function(velmora_system_lib target library)
  find_library(_vm_${target}_lib ${library})
  if(NOT _vm_${target}_lib)
    message(FATAL_ERROR "The NDK sysroot has no '${library}' library for API level ${ANDROID_PLATFORM_LEVEL}")
  endif()
  add_library(velmora::${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(velmora::${target} INTERFACE ${_vm_${target}_lib})
endfunction()

velmora_device_lib(lua       lua.h                  lua5.1)
velmora_device_lib(luasocket luasocket.h            lua5.1-socket)
velmora_device_lib(luamime   mime.h                 lua5.1-mime)
target_link_libraries(velmora::luasocket INTERFACE velmora::luamime)
velmora_device_lib(luabitop  lua.h                  lua5.1-bitop)
velmora_device_lib(box2d     box2d/box2d.h          box2d)
velmora_device_lib(tinyxml   tinyxml.h              tinyxml)
velmora_device_lib(minizip   unzip.h                minizip)
velmora_system_lib(zlib      z)
velmora_system_lib(gles      GLESv1_CM)
velmora_system_lib(log       log)
velmora_system_lib(android   android)
# jni.h is part of the sysroot's headers.
add_library(velmora::jni INTERFACE IMPORTED GLOBAL)
