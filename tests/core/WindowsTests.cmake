# The core tests of a Windows build, run under Wine by scripts/wine-tests.sh:
# every test here but those that need what only POSIX systems have, plus
# the tests of the Windows platform layer (win32/). One program: Wine starts
# slowly, and the worker tests need no sanitizer run of their own there.
#
# POSIX-only, with the mechanism each needs (a few single tests elsewhere
# are left out by #ifndef _WIN32 with theirs):
set(TAVRIN_POSIX_ONLY_TESTS
  os_test.cpp                    # sysfs trees, device numbers, /proc
  files_test.cpp                 # O_TMPFILE, /proc/self/fd, permission bits
  copy_test.cpp                  # a source changed while it is read (Windows' share modes forbid it: win32/), /proc
  batch_file_test.cpp            # umask and permission bits of a saved batch file, /dev/null
  replace_test.cpp               # ACLs, user attributes, owners, setpriv (win32/ has the Windows side)
  worker_layer_test.cpp          # loop images, /proc, FIFOs
  checksum_tools_test.cpp        # sha256sum, sh and cat run on what the program wrote
  recovery_read_test.cpp         # par2 and split make the sets it reads
  recovery_rebuilt_slices_test.cpp # par2 and split make the sets it rebuilds and repairs
  recovery_writer_test.cpp       # par2 checks the tests' own PAR2 writer
  worker_checksum_trust_test.cpp # setpriv, symlinks, /proc, a child process ended by a signal
  worker_checksum_test.cpp       # sha256sum and gzip run on what the split wrote (scripts/wine-tests.sh checks the files under Wine)
  worker_hash_written_test.cpp   # files changed in place while open, utimensat, FIEMAP, an XFS image
  worker_kill_test.cpp           # a child process ended by a signal
  worker_filesystems_test.cpp    # tmpfs, loop images, FAT through FUSE, setrlimit
  worker_edges_test.cpp          # FIFOs, sockets, chattr, st_dev
  worker_recovery_test.cpp       # par2 run on what the split wrote (scripts/wine-tests.sh checks the files under Wine)
  worker_repair_test.cpp         # par2, split and sha256sum round trips through tavrin-bench
  worker_whole_set_test.cpp      # par2, symlinks and sha256sum around tavrin-bench
  worker_old_set_test.cpp        # par2 run on what a re-split left, links to the source
  worker_cli_test.cpp            # tavrin-cli run as a child process, through a pseudo-terminal
  worker_cli_report_test.cpp     # the same, with prlimit and a small tmpfs
)
list(TRANSFORM TAVRIN_POSIX_ONLY_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
set(WINDOWS_TESTS ${ALL_TESTS} ${WORKER_TESTS})
list(REMOVE_ITEM WINDOWS_TESTS ${TAVRIN_POSIX_ONLY_TESTS})
file(GLOB WIN32_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp)

add_executable(tavrin_core_tests ${WINDOWS_TESTS} ${WIN32_TESTS} ${SUPPORT})
target_include_directories(tavrin_core_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tavrin_core_tests PRIVATE tavrin_core tavrin_window_stand_in GTest::gtest_main GTest::gmock)
# Through the toolchain's emulator (Wine); no discovery at build time, which
# would start Wine for every build.
add_test(NAME tavrin_core_tests COMMAND tavrin_core_tests)
set_tests_properties(tavrin_core_tests PROPERTIES LABELS core)
