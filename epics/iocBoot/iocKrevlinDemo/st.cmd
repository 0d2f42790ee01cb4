#!../../bin/linux-x86_64/krevlinDemo
# SPDX-License-Identifier: BSD-3-Clause
# Startup script of the example IOC; run it from this folder:
#   ../../bin/$EPICS_HOST_ARCH/krevlinDemo st.cmd
# envPaths (made by the build) sets TOP, EPICS_BASE and IOC.

< envPaths

cd "${TOP}"

dbLoadDatabase "dbd/krevlinDemo.dbd"
krevlinDemo_registerRecordDeviceDriver pdbbase

# P is the prefix of every record name.
dbLoadRecords "db/krevlinDemo.db", "P=KREVLIN:DEMO:"

cd "${TOP}/iocBoot/${IOC}"
iocInit

krevlinVersion
