# The environment every test run shares (sourced by test.sh and
# stress-tests.sh): headless windows and the sanitizers' options.
# shellcheck shell=bash
export QT_QPA_PLATFORM=offscreen
# The leak check does not follow the thread-local blocks of libraries loaded at
# run time (the print plugins'): this toolchain's checker crashes reading them.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
