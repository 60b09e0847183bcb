# Read by CTest before the test lists of a folder: the test programs that are asked for
# their cases start a QApplication, which needs no display when it runs offscreen.
if(NOT DEFINED ENV{QT_QPA_PLATFORM})
  set(ENV{QT_QPA_PLATFORM} offscreen)
endif()
