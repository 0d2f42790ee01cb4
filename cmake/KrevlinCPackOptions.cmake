# SPDX-License-Identifier: BSD-3-Clause
#
# Read by cpack when it packages (CPACK_PROJECT_CONFIG_FILE): each Debian
# package's description is its own synopsis and extended text
# (CPACK_DEBIAN_<COMPONENT>_DESCRIPTION), not the project's one line before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
