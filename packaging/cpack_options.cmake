# Read by cpack before it builds a package: a package needs its maintainer, which only the
# packager can name.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    message(FATAL_ERROR "The package needs a maintainer: configure with "
                        "-DKORRIDON_MAINTAINER='Name <address>' (README, Packaging)")
endif()
