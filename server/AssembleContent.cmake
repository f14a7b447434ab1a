# Copies the server's content sources and the generated promotion pictures into one folder.
# Run at every build; copy_if_different keeps timestamps of unchanged files, so a running server's
# reload watch only fires for real changes.
file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(rel ${sources})
  get_filename_component(dir ${DESTINATION}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SOURCE}/${rel} ${DESTINATION}/${rel})
endforeach()
file(GLOB pictures ${PICTURES}/*.png)
file(MAKE_DIRECTORY ${DESTINATION}/promo)
foreach(picture ${pictures})
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${picture} ${DESTINATION}/promo/)
endforeach()
