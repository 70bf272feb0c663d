cmake_policy(VERSION 3.18)
# The layer check on a small tree with upward includes of each kind: a bare
# name found on another layer's path, a relative path, and a header found only
# in the platform. It must fail and name each of them, and nothing else.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with upward includes:\n${out}${err}")
endif()
set(expected
  "Classes/Common/Handle.h: includes \"TreeItem.h\" of layer bla, above boo"
  "Classes/framework/Bridge.cpp: includes \"../GameShell.h\" of layer shell, above framework"
  "Classes/framework/PlatformServices.h: includes \"EglView.h\" of layer platform, above framework"
  "3 include(s) reach up a layer")
foreach(line ${expected})
  string(FIND "${err}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the layer check's report: ${line}\n--- report:\n${err}")
  endif()
endforeach()
# Downward and same-layer includes (bla -> boo, the shell -> framework,
# the platform -> the shell) are not reported.
foreach(fine "TreeItem.h: includes" "GameShell.h: includes" "EglView.h: includes")
  string(FIND "${err}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check refused a downward include (${fine}):\n${err}")
  endif()
endforeach()
