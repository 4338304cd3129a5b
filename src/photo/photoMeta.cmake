# Photo metadata: reading and writing tags, rotation, stamp and copies.
# Included by this folder's CMakeLists.txt into the mirelta_photo library.
set(PHOTO_META_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/photoMetaRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photoMetaWrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photoStamp.cpp)
# The stamp draws with QPainter; the image layer holds the EXIF code.
set(PHOTO_META_LIBS mirelta_base mirelta_platimage Qt6::Gui)
