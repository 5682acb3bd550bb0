# What an installed system gets beside the programs and the library, and the
# Debian packages CPack makes of it (scripts/package.sh):
#   zuvo-setup-wizard  zvcfgwiz, zvrunwiz, zvsetup (and nvdxfind), desktop entry, icon, manual pages
#   libnvdx1           libnvdx.so.1
#   libnvdx-dev        <nvdx/nvdx.h>, libnvdx.so, nvdx.pc, the CMake package nvdx::nvdx

# The one product version, also the packages' version.
set(ZV_VERSION_HEADER ${PROJECT_SOURCE_DIR}/wizard/Version.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZV_VERSION_HEADER})
file(STRINGS ${ZV_VERSION_HEADER} ZV_VERSION_LINE REGEX "VERSION_PRODUCT_TEXT")
if(NOT ZV_VERSION_LINE MATCHES "\"([0-9]+(\\.[0-9]+)*)\"")
    message(FATAL_ERROR "no product version in ${ZV_VERSION_HEADER}")
endif()
set(ZV_PRODUCT_VERSION ${CMAKE_MATCH_1})

set(ZV_PACKAGE_MAINTAINER "Zuvo Setup Wizard Team <setup-wizard@zuvo.example>"
    CACHE STRING "Maintainer of the Debian packages")
set(ZV_PACKAGE_WIZARD zuvo-setup-wizard)
set(ZV_PACKAGE_LIBRARY libnvdx${NVDX_ABI_VERSION})
set(ZV_PACKAGE_DEVEL libnvdx-dev)
set(ZV_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(ZV_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

install(FILES ${ZV_PACKAGING}/zvcfgwiz.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT wizard)
# The wizard's own icon (its window icon), under the program's name.
install(FILES ${PROJECT_SOURCE_DIR}/resources/pictures/icon1.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME zvcfgwiz.svg COMPONENT wizard)
install(FILES ${PROJECT_SOURCE_DIR}/man/zvcfgwiz.1 ${PROJECT_SOURCE_DIR}/man/zvrunwiz.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT wizard)

# Each package carries its copyright and changelog in share/doc/<package>.
configure_file(${ZV_PACKAGING}/copyright ${ZV_PACKAGING_OUT}/copyright @ONLY)
configure_file(${ZV_PACKAGING}/changelog.in ${ZV_PACKAGING_OUT}/changelog @ONLY)
# -n keeps the time stamp out, so the same sources give the same package.
execute_process(COMMAND gzip -9nc ${ZV_PACKAGING_OUT}/changelog
                OUTPUT_FILE ${ZV_PACKAGING_OUT}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(pair "wizard;${ZV_PACKAGE_WIZARD}" "libnvdx;${ZV_PACKAGE_LIBRARY}" "devel;${ZV_PACKAGE_DEVEL}")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${ZV_PACKAGING_OUT}/copyright ${ZV_PACKAGING_OUT}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# nvdx.pc names absolute folders, so it is written when installing, for the
# prefix installed to (cmake --install --prefix, or /usr in a package).
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
        set(ZV_PC_${dir} ${CMAKE_INSTALL_${dir}})
    else()
        set(ZV_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
install(CODE "
    set(NVDX_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(NVDX_PC_LIBDIR [==[${ZV_PC_LIBDIR}]==])
    set(NVDX_PC_INCLUDEDIR [==[${ZV_PC_INCLUDEDIR}]==])
    set(NVDX_LIBRARY_VERSION \"${NVDX_LIBRARY_VERSION}\")
    set(pc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/nvdx.pc\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_LIBDIR}\")
        set(pc \"${CMAKE_INSTALL_LIBDIR}/pkgconfig/nvdx.pc\")
    endif()
    message(STATUS \"Installing: \$ENV{DESTDIR}\${pc}\")
    configure_file(\"${ZV_PACKAGING}/nvdx.pc.in\" \"\$ENV{DESTDIR}\${pc}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc}\")
" COMPONENT devel)

include(CMakePackageConfigHelpers)
set(ZV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/nvdx)
configure_package_config_file(${ZV_PACKAGING}/nvdxConfig.cmake.in ${ZV_PACKAGING_OUT}/nvdxConfig.cmake
                              INSTALL_DESTINATION ${ZV_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${ZV_PACKAGING_OUT}/nvdxConfigVersion.cmake
                                 VERSION ${NVDX_LIBRARY_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${ZV_PACKAGING_OUT}/nvdxConfig.cmake ${ZV_PACKAGING_OUT}/nvdxConfigVersion.cmake
        DESTINATION ${ZV_CMAKE_PACKAGE_DIR} COMPONENT devel)
install(EXPORT nvdxTargets NAMESPACE nvdx:: DESTINATION ${ZV_CMAKE_PACKAGE_DIR} COMPONENT devel)

# Manual pages are installed compressed, as Debian wants them; this also
# takes those of the folders above (tools/). Only pages of this install.
install(CODE "
    set(pages \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
    list(FILTER pages INCLUDE REGEX \"/man/man[1-9]/[^/]+\\\\.[1-9]\$\")
    foreach(page IN LISTS pages)
        if(EXISTS \"\$ENV{DESTDIR}\${page}\")
            execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${page}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()
        list(REMOVE_ITEM CMAKE_INSTALL_MANIFEST_FILES \"\${page}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${page}.gz\")
    endforeach()
" COMPONENT wizard)

# Debian packages, one per component.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZV_PACKAGE_WIZARD})
set(CPACK_PACKAGE_VENDOR Zuvo)
set(CPACK_PACKAGE_VERSION ${ZV_PRODUCT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZV_PACKAGE_MAINTAINER})
# Installed under DESTDIR with the real prefix, so nvdx.pc names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL wizard libnvdx devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps finds libnvdx.so.1 (for nvdxfind) in the build tree; the
# dependency on its package is stated below.
get_target_property(ZV_NVDX_DIR nvdx BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZV_NVDX_DIR})
set(ZV_LIBRARY_DEPENDS "${ZV_PACKAGE_LIBRARY} (= ${ZV_PRODUCT_VERSION})")

set(CPACK_DEBIAN_WIZARD_PACKAGE_NAME ${ZV_PACKAGE_WIZARD})
set(CPACK_DEBIAN_WIZARD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_WIZARD_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_WIZARD_PACKAGE_SUGGESTS telnet)
# The pictures are SVG, read through Qt's SVG image plugin, which the program
# does not link, so dpkg-shlibdeps cannot see it. No font package: the wizard
# draws in the desktop's font, and the pages name a generic family last;
# fontconfig, which Qt needs, already brings a font (fonts-dejavu-core or one
# of its alternatives). The wizard loads libcurl when it first talks HTTP
# (dpkg-shlibdeps cannot see that either); 7.85 brought the protocol list the
# HTTP client sets.
find_package(Qt6 REQUIRED COMPONENTS Svg)
set(CPACK_DEBIAN_WIZARD_PACKAGE_DEPENDS "libqt6svg6 (>= ${Qt6Svg_VERSION}), libcurl4 (>= 7.85.0)")
if(TARGET nvdxfind)
    string(APPEND CPACK_DEBIAN_WIZARD_PACKAGE_DEPENDS ", ${ZV_LIBRARY_DEPENDS}")
endif()
set(CPACK_DEBIAN_WIZARD_DESCRIPTION "setup wizard for Zuvo device servers
The Zuvo Device Setup Wizard (zvcfgwiz) finds a newly installed Zuvo device
server, terminal server or cellular gateway on the local network by its MAC
address, whatever its IP settings, collects its network, wireless and serial
port settings, writes them to the device and finds it again after each
reboot. zvrunwiz checks the computer and starts the wizard. zvsetup applies
a profile saved by the wizard to one device or to every device of a plan
from the command line.")

set(CPACK_DEBIAN_LIBNVDX_PACKAGE_NAME ${ZV_PACKAGE_LIBRARY})
set(CPACK_DEBIAN_LIBNVDX_PACKAGE_SECTION libs)
# Programs built against libnvdx.so.1 depend on this package at this version
# or later. ldconfig runs through the trigger, as Debian wants; CPack's own
# ldconfig calls in postinst and postrm come on top (lintian warns, no harm).
file(WRITE ${ZV_PACKAGING_OUT}/shlibs
     "libnvdx ${NVDX_ABI_VERSION} ${ZV_PACKAGE_LIBRARY} (>= ${ZV_PRODUCT_VERSION})\n")
set(CPACK_DEBIAN_LIBNVDX_PACKAGE_CONTROL_EXTRA ${ZV_PACKAGING_OUT}/shlibs ${ZV_PACKAGING}/triggers)
set(CPACK_DEBIAN_LIBNVDX_DESCRIPTION "NVDX discovery library for Zuvo device servers
libnvdx finds Zuvo device servers on the local network by UDP multicast,
whatever their IP settings, and sends the commands that work before a device
has a usable IP configuration: static IP settings, DHCP on or off, reboot.")

set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME ${ZV_PACKAGE_DEVEL})
set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS ${ZV_LIBRARY_DEPENDS})
set(CPACK_DEBIAN_DEVEL_DESCRIPTION "NVDX discovery library for Zuvo device servers - development files
The C header <nvdx.h>, the link to libnvdx.so, the pkg-config file nvdx.pc
and the CMake package nvdx (imported target nvdx::nvdx) for programs that
find Zuvo device servers on the local network with libnvdx.")

include(CPack)
