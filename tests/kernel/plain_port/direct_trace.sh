# --direct (port I/O through ioperm; the guest runs as root): the program's
# own trace of init, write, read and status, printed after "--- trace ---"
# for the host to compare with QEMU's record of the port, access by access.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
rm -f direct.trace
report ppiterm --direct --trace direct.trace init 1=out
report ppiterm --direct --trace direct.trace write 1 90
report ppiterm --direct --trace direct.trace read 4 7
echo "--- trace ---"
cat direct.trace
