# FreeImage, the reference the decoders are proven against and a writer of test
# images: found only for the tests, the tools and the bench, never for the
# program. Gives FreeImage::FreeImage.
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h)
find_library(FREEIMAGE_LIBRARY NAMES freeimage)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FreeImage REQUIRED_VARS FREEIMAGE_LIBRARY FREEIMAGE_INCLUDE_DIR)

if(FreeImage_FOUND AND NOT TARGET FreeImage::FreeImage)
  add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
  set_target_properties(FreeImage::FreeImage PROPERTIES
    IMPORTED_LOCATION "${FREEIMAGE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FREEIMAGE_INCLUDE_DIR}")
  if(WIN32)
    # The static library built for the Windows tests, with its image libraries.
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    set_target_properties(FreeImage::FreeImage PROPERTIES
      INTERFACE_COMPILE_DEFINITIONS FREEIMAGE_LIB
      INTERFACE_LINK_LIBRARIES "PNG::PNG;JPEG::JPEG;ZLIB::ZLIB")
  endif()
endif()
