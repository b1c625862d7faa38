# check386: fails when the image's disassembly holds an instruction a 386 cannot run, or any
# x87, MMX or SSE register (a 386 may have no coprocessor).
#   cmake -DOBJDUMP=objdump -DIMAGE=image0.elf -P check386.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${IMAGE}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check386: objdump failed on ${IMAGE}")
endif()
# CET's endbr32 (Debian's 32-bit libgcc starts its functions with it), the 486's bswap, xadd and
# cmpxchg, the Pentium's cpuid, rdtsc and cmpxchg8b, the Pentium Pro's cmov, fcomi and long
# nops, and later extensions. ud2 is allowed: its one purpose is the invalid-opcode fault,
# which a 386 raises for it too.
set(mnemonics "endbr32|endbr64|bswap|xadd[bwl]?|cmpxchg[0-9a-z]*|cpuid|rdtscp?|rdmsr|wrmsr|rdpmc|invd|wbinvd|invlpg|rsm|sysenter|sysexit|syscall|sysret|cmov[a-z]+|fcmov[a-z]+|f?u?comip?|nop[wl]|movbe|popcnt|lzcnt|tzcnt|prefetch[a-z0-9]*|clflush|[lms]fence|rdrand|rdseed|f[a-z]+")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# The image header is data at the start of the code section: its sizes disassemble as
# whatever their bytes happen to spell, and are no instructions.
set(found)
set(in_header FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <([^>]*)>:$")
    if(CMAKE_MATCH_1 STREQUAL "image_header")
      set(in_header TRUE)
    else()
      set(in_header FALSE)
    endif()
  endif()
  if(in_header)
    continue()
  endif()
  if(line MATCHES "^ *[0-9a-f]+:\t(${mnemonics})( |$)" OR line MATCHES "%(xmm|ymm|mm[0-7]|st)")
    list(APPEND found "${line}")
  endif()
endforeach()
if(found)
  list(LENGTH found count)
  if(count GREATER 10)
    list(SUBLIST found 0 10 found)
  endif()
  list(JOIN found "\n" first)
  message(FATAL_ERROR "check386: ${IMAGE} holds ${count} instructions a 386 lacks:\n${first}")
endif()
