# Where a system-wide install (the Debian package) puts the CLAP: /usr/lib/clap on Linux, the
# folder CLAP hosts scan beside /usr/lib/vst3 and /usr/lib/lv2. The per-user install is
# scripts/install.sh.
if(KLEV_CLAP_BUILT AND NOT APPLE)
    install(TARGETS KlevSaturation_CLAP LIBRARY DESTINATION lib/clap)
endif()
