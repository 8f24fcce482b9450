# Warnings on, and clean, in both targets.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wconversion
                    -Wno-sign-conversion -Werror=return-type)
# GCC 12 reports impossible overlaps inside std::string's operator+ when it inlines at -O2 and
# above (GCC bug 105329); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(TESSALINE_WERROR)
  add_compile_options(-Werror)
endif()
