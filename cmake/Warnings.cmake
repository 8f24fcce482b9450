# Warnings on, and clean, in both targets.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wconversion
                    -Wno-sign-conversion -Werror=return-type)
if(TESSALINE_WERROR)
  add_compile_options(-Werror)
endif()
