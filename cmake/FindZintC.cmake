# Finds the zint barcode library through its C API (zint.h, libzint).
find_path(ZINTC_INCLUDE_DIR NAMES zint.h)
find_library(ZINTC_LIBRARY NAMES zint PATHS /usr/lib /usr/local/lib)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ZintC REQUIRED_VARS ZINTC_LIBRARY ZINTC_INCLUDE_DIR)
if(ZintC_FOUND AND NOT TARGET Zint::Zint)
  add_library(Zint::Zint UNKNOWN IMPORTED)
  set_target_properties(Zint::Zint PROPERTIES
    IMPORTED_LOCATION "${ZINTC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ZINTC_INCLUDE_DIR}")
endif()
mark_as_advanced(ZINTC_INCLUDE_DIR ZINTC_LIBRARY)
