# Photo metadata: tags read and written in process and through exiftool,
# rotation, stamp and copies (exiftool and exiv2 check the files). Its own
# program: it makes a GUI application and keeps fontconfig's caches from the
# leak checker.
# Some of its tests run exiftool a hundred times: a minute on a quiet
# machine, several on a loaded one.
mirelta_add_test(test_photoMeta PROGRAM meta TIMEOUT 1200 RESOURCES exiftool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/photoMeta_test.cpp
  LIBS mirelta_photo mirelta_toolrunner Qt6::Gui PCH ${MIRELTA_TEST_PCH})
