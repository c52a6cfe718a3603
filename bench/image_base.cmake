# cmake -DDLL=FILE -DOBJDUMP=PROGRAM -DOUT=FILE -P image_base.cmake: writes the link option
# that gives another DLL the image base FILE's headers name.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "${DLL}: no ImageBase in its headers")
endif()
file(WRITE ${OUT} "-Wl,--image-base,0x${CMAKE_MATCH_1}\n")
