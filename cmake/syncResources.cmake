# Copies the source tree's resources into the build (SRC to DST) and removes
# from DST what an earlier copy brought that the source no longer has, so a
# removed content folder does not linger in an old build tree. The generated
# assets written beside them are never listed, so they are kept.
file(GLOB_RECURSE now RELATIVE "${SRC}" "${SRC}/*")
set(manifest "${DST}/.copied-from-source")
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" before)
  list(REMOVE_ITEM before ${now})
  foreach(gone IN LISTS before)
    file(REMOVE "${DST}/${gone}")
  endforeach()
endif()
file(COPY "${SRC}/" DESTINATION "${DST}")
list(JOIN now "\n" lines)
file(WRITE "${manifest}" "${lines}\n")
