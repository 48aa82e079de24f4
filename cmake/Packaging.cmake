# The Debian package: the install tree under /usr. The libraries the executables link
# are found by dpkg-shlibdeps; only what is loaded at run time without being linked is
# named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compila e stampa raccomandate e avvisi di ricevimento")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora compila i moduli di Raccomandata e gli Avvisi di ricevimento di Poste Italiane e li stampa sulla carta prestampata. Comprende l'anagrafica dei mittenti e dei destinatari, l'elenco dei comuni e il comando velmora-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora <velmora@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windowing plugins of Qt, and the fonts that stand in for Arial at Arial's widths
# (the print lands on pre-printed forms).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
# Qt's own dialog texts in Italian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
