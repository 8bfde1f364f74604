#!/bin/busybox sh
# The guest's /init: the modules loaded, then each scenario of /scenarios/order
# run in turn, its output and the kernel's messages while it ran framed on the
# second serial port (/dev/ttyS1, a file on the host) and its share of the port
# trace between two writes of its number to base+7 (0x37F, a register no
# driver uses). Then power off.
/bin/busybox --install -s /bin
export PATH=/bin HOME=/tmp TMPDIR=/tmp LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /tmp
while read -r module arguments; do
  # shellcheck disable=SC2086 # the module's arguments are words
  insmod "/lib/modules/$module" $arguments || echo "insmod $module failed"
done </modules
# The device node as Debian's udev makes it: root:lp, mode 0660.
echo "root:x:0:0:root:/tmp:/bin/sh" >/etc/passwd
printf 'root:x:0:\nlp:x:7:\n' >/etc/group
chown root:lp /dev/parport0 && chmod 0660 /dev/parport0
stty -F /dev/ttyS1 raw -echo 2>/dev/null
exec 3>/dev/ttyS1

mark() {
  printf "\\$(printf %o "$1")" | dd of=/dev/port bs=1 seek=895 count=1 2>/dev/null
}
uptime_ms() {
  awk '{ printf "%d\n", $1 * 1000 }' /proc/uptime
}

echo "@@ready $(uptime_ms) $(cat /proc/sys/dev/parport/parport0/modes 2>/dev/null)" >&3
while read -r index name; do
  started=$(uptime_ms)
  dmesg -c >/dev/null
  mark "$index"
  (cd /tmp && timeout "${scenario_limit:-90}" sh "/scenarios/$name.sh") >/tmp/output 2>&1
  status=$?
  mark "$index"
  {
    echo "@@begin $name"
    cat /tmp/output
    echo "@@end $name $status $(($(uptime_ms) - started))"
    echo "@@kernel $name"
    dmesg -c
    echo "@@kernel-end $name"
  } >&3
done </scenarios/order
poweroff -f
